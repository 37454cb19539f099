#pragma once

#include "RunnerFixture.h"
#include "formats/registry/Registry.h"
#include "ticker/RunnerForm.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// A ticker window's surroundings for a test: the line it shows, its settings in a temporary
// file and the main window's check mark it follows. Call setUp() from init() and tearDown()
// from cleanup(); each test starts with no settings and Euro on the line.
class RunnerWindowFixture
{
public:
    static inline const QString Key = QStringLiteral("\\Software\\Kervalon\\Kovrida");

protected:
    void setUp()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_fixture = std::make_unique<RunnerFixture>();
        m_fixture->set(32, QStringLiteral("Евро  34,50"), QStringLiteral("  (+0,25)"), 1);
        m_miRunner = std::make_unique<QAction>();
        m_miRunner->setCheckable(true);
        m_miRunner->setChecked(true);
    }

    void tearDown() { m_registry.reset(); }

    std::unique_ptr<TfmRunner> makeWindow()
    {
        if (!m_registry)
            m_registry = std::make_unique<Registry>(fileName());
        return std::make_unique<TfmRunner>(m_fixture->line, *m_registry, Key, m_miRunner.get());
    }

    // Replaces the settings file with the program's key holding `values` (REGEDIT4 lines).
    void writeSettings(const QByteArray& values)
    {
        QFile file(fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\r\n" + values);
    }

    QByteArray storedSettings() const
    {
        QFile file(fileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString fileName() const { return m_dir->filePath(QStringLiteral("Kovrida.reg")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<RunnerFixture> m_fixture;
    std::unique_ptr<QAction> m_miRunner;
};
