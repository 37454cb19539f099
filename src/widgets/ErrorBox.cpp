/*
 * Reports an error message in a modal box, or on standard error in the local encoding while one
 * flag shared by the whole process is set.
 */
#include "widgets/ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace {
bool silentRun = false;
}

void ErrorBox::setSilent(bool silent)
{
    silentRun = silent;
}

bool ErrorBox::isSilent()
{
    return silentRun;
}

void ErrorBox::show(const QString& message)
{
    if (silentRun) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Kovrida"), message);
}
