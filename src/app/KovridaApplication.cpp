#include "app/KovridaApplication.h"

#include "widgets/DialogTitleFit.h"
#include "widgets/ErrorBox.h"

#include <QLibraryInfo>
#include <QLocale>

KovridaApplication::KovridaApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    if (m_qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&m_qtTexts);
    installEventFilter(new DialogTitleFit(this));
}

bool KovridaApplication::notify(QObject* receiver, QEvent* event)
{
    // The last guard only: errors are caught where Qt enters our code, before they could reach
    // Qt's own code.
    bool handled = false;
    ErrorBox::guard([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

void KovridaApplication::setSilent(bool silent)
{
    ErrorBox::setSilent(silent);
}

void KovridaApplication::showError(const QString& message)
{
    ErrorBox::show(message);
}
