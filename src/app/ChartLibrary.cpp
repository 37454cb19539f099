#include "app/ChartLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// The library stays loaded for the life of the process.
class LoadedChartLibrary
{
public:
    LoadedChartLibrary()
    {
        const QDir programFolder(QCoreApplication::applicationDirPath());
        const QString installed = QDir::cleanPath(programFolder.filePath(QStringLiteral(KOVRIDA_MODULE_DIR)));
        QString found;
        for (const QString& folder : {programFolder.path(), installed}) {
            const QString candidate = QDir(folder).filePath(QStringLiteral(KOVRIDA_CHART_LIBRARY));
            if (QFileInfo(candidate).isFile()) {
                found = candidate;
                break;
            }
        }
        if (found.isEmpty()) {
            m_error = QStringLiteral(
                          "Окно графика не открыть: библиотека %1 не найдена ни рядом с программой, ни в %2.")
                          .arg(QStringLiteral(KOVRIDA_CHART_LIBRARY), installed);
            return;
        }
        m_library.setFileName(found);
        // Every symbol now: a library of another build fails here, not in the middle of a chart.
        m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!m_library.load()) {
            m_error = QStringLiteral("Окно графика не открыть: библиотека %1 не загрузилась (%2).")
                          .arg(found, m_library.errorString());
            return;
        }
        m_entry = reinterpret_cast<ChartWindowEntry>(m_library.resolve(ChartWindowEntryName));
        if (!m_entry)
            m_error =
                QStringLiteral("Окно графика не открыть: библиотека %1 не от этой программы.").arg(found);
    }

    ChartWindowEntry entry() const { return m_entry; }
    const QString& errorString() const { return m_error; }

private:
    QLibrary m_library;
    ChartWindowEntry m_entry = nullptr;
    QString m_error;
};

const LoadedChartLibrary& loaded()
{
    static const LoadedChartLibrary library;
    return library;
}

} // namespace

ChartWindowEntry ChartLibrary::entry()
{
    return loaded().entry();
}

QString ChartLibrary::errorString()
{
    return loaded().errorString();
}
