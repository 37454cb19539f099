#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class DownloadWait;

// Keeps user input away from the windows while a DownloadWait waits, so that nothing starts
// another download or changes what the waiting code works on. Input still reaches the download
// indicators (their "Отмена") and the objects given to allowInput() (the tray menu); Tab still
// moves the focus, so screen-reader users can reach "Отмена"; Escape anywhere cancels the wait.
// One gate watches one wait for all its windows.
class InputGate : public QObject
{
    Q_OBJECT

public:
    explicit InputGate(DownloadWait& wait, QObject* parent = nullptr);

    // Lets user input reach the object and its children during a wait.
    void allowInput(QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close();
    void open();
    bool inputAllowed(const QObject* receiver) const;

    DownloadWait& m_wait;
    bool m_closed = false;
    QList<QPointer<QObject>> m_allowed;
};
