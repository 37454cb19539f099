#pragma once

#include <QApplication>
#include <QTranslator>

// The application object. Errors are caught where Qt enters the program's code and shown in the
// standard error box (ErrorBox); one that still escapes an event ends that event only and is
// shown there too, as a last guard. Qt's own texts (dialog buttons, the file dialog) are Russian
// like the rest of the program.
class KovridaApplication : public QApplication
{
    Q_OBJECT

public:
    KovridaApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box (ErrorBox::show).
    static void showError(const QString& message);

    // The silent run ("/h") shows no window and asks nothing.
    static void setSilent(bool silent);

private:
    QTranslator m_qtTexts;
};
