#include "system/session/TerminationRequest.h"

#include <QSocketNotifier>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler may only write to a descriptor; the event loop reads the other end.
int requestPipe[2] = {-1, -1};

void closePipe()
{
    ::close(requestPipe[0]);
    ::close(requestPipe[1]);
    requestPipe[0] = requestPipe[1] = -1;
}

void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    if (::write(requestPipe[1], &byte, 1) < 0) {
        // Nothing can be done inside a signal handler; the next signal ends the program.
    }
    errno = savedErrno;
}

} // namespace

TerminationRequest::TerminationRequest(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, requestPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    // Both signals are valid here, so sigaction cannot fail for them.
    ::sigaction(SIGTERM, &action, &m_oldTerm);
    ::sigaction(SIGINT, &action, &m_oldInt);
    m_notifier = new QSocketNotifier(requestPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationRequest::readRequest);
}

TerminationRequest::~TerminationRequest()
{
    if (!m_notifier)
        return;
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    ::sigaction(SIGINT, &m_oldInt, nullptr);
    delete m_notifier;
    closePipe();
}

void TerminationRequest::readRequest()
{
    char byte = 0;
    if (::read(requestPipe[0], &byte, 1) == 1)
        emit requested();
}
