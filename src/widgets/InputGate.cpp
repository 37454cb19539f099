/*
 * Blocks user input across the whole application while a download wait runs. The wait's started
 * and waiting signals install the gate as an event filter on the application object, and its
 * finished signal takes it off again. In between, the filter sees events before their receivers
 * do, swallows those that count as user input, and lets the rest pass, so painting, timers and
 * network events go on.
 */
#include "widgets/InputGate.h"

#include "system/net/DownloadWait.h"
#include "widgets/DownloadProgress.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

InputGate::InputGate(DownloadWait& wait, QObject* parent) : QObject(parent), m_wait(wait)
{
    connect(&wait, &DownloadWait::started, this, &InputGate::close);
    connect(&wait, &DownloadWait::waiting, this, &InputGate::close);
    connect(&wait, &DownloadWait::finished, this, &InputGate::open);
}

void InputGate::allowInput(QObject* object)
{
    // Entries of destroyed objects have turned null by themselves; they are dropped here so that
    // the list does not grow.
    m_allowed.removeAll(nullptr);
    m_allowed.append(object);
}

void InputGate::close()
{
    // A second started or waiting signal changes nothing. Nothing is counted either: the first
    // finished signal opens the gate, however many signals closed it.
    if (m_closed || !QCoreApplication::instance())
        return;
    m_closed = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void InputGate::open()
{
    if (!m_closed)
        return;
    m_closed = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputGate::inputAllowed(const QObject* receiver) const
{
    // The receiver itself is tested first, then its parents, so a button inside a download
    // indicator passes because of the indicator above it.
    for (const QObject* object = receiver; object; object = object->parent()) {
        if (qobject_cast<const DownloadProgress*>(object) || m_allowed.contains(object))
            return true;
    }
    // The tray icon of desktops without a notification-area service is a window of Qt's own; its
    // click opens the tray menu.
    return receiver->inherits("QSystemTrayIconSys");
}

bool InputGate::eventFilter(QObject* watched, QEvent* event)
{
    // Windows hand their input on to the widget it is meant for: it is judged there.
    if (!m_closed || !isUserInput(event->type()) || watched->isWindowType() || inputAllowed(watched))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Tab passes on both press and release. Escape cancels on the press alone, so one
        // keystroke cancels once, and both its events are then swallowed like other keys.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return false;
        if (key == Qt::Key_Escape && event->type() == QEvent::KeyPress)
            m_wait.cancel();
    }
    // True tells Qt that the event is dealt with, so the receiver never gets it.
    return true;
}
