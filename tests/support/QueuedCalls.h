#pragma once

#include <QObject>
#include <QTest>
#include <memory>

// Waits until the calls queued to the receiver's thread so far have run: a call queued now runs
// after them. A check that something did not happen comes after this, so that it cannot pass
// merely because the work that would do it is still waiting in the queue.
inline bool queuedCallsRun(QObject* receiver)
{
    const auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        receiver, [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&reached] { return *reached; });
}
