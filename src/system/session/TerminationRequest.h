#pragma once

#include <QObject>
#include <csignal>

class QSocketNotifier;

// Turns SIGTERM and SIGINT (the session ending, `kill`, Ctrl+C in a terminal) into the signal
// requested() on the event loop, so that the program ends as when the user closes it and keeps
// its settings. Each is caught once: sent again, it ends the program at once, should the first
// request not get through. One object at a time; its destruction restores the old handlers.
class TerminationRequest : public QObject
{
    Q_OBJECT

public:
    explicit TerminationRequest(QObject* parent = nullptr);
    ~TerminationRequest() override;

    // False when the handlers could not be set up; the signals then end the program as before.
    bool isListening() const { return m_notifier != nullptr; }

signals:
    void requested();

private:
    void readRequest();

    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldTerm = {};
    struct sigaction m_oldInt = {};
};
