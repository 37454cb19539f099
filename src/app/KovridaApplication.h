#pragma once

#include <QApplication>
#include <QTranslator>

// The application object. An error that escapes an event handler ends that event only and is
// shown in the standard error box. Qt's own texts (dialog buttons, the file dialog) are Russian
// like the rest of the program.
class KovridaApplication : public QApplication
{
    Q_OBJECT

public:
    KovridaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box for an error that ended an operation. In the silent run nobody
    // could close a box: the message goes to standard error instead.
    static void showError(const QString& message);

    // The silent run ("/h") shows no window and asks nothing.
    static void setSilent(bool silent);
    static bool isSilent();

private:
    QTranslator m_qtTexts;
};
