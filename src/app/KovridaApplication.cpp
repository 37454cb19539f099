#include "KovridaApplication.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>

#include <cstdio>
#include <exception>

namespace {
bool silentRun = false;
}

KovridaApplication::KovridaApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    if (m_qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
}

bool KovridaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
    return false;
}

void KovridaApplication::setSilent(bool silent)
{
    silentRun = silent;
}

bool KovridaApplication::isSilent()
{
    return silentRun;
}

void KovridaApplication::showError(const QString& message)
{
    if (silentRun) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Kovrida"), message);
}
