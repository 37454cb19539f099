#pragma once

#include <QApplication>

// The application object. An error that escapes an event handler ends that event only and is
// shown in the standard error box.
class KovridaApplication : public QApplication
{
    Q_OBJECT

public:
    KovridaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box for an error that ended an operation.
    static void showError(const QString& message);
};
