#include "KovridaApplication.h"

#include <QMessageBox>

#include <exception>

KovridaApplication::KovridaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KovridaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
    }
    return false;
}

void KovridaApplication::showError(const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Kovrida"), message);
}
