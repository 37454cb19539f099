#include "system/desktop/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString DefaultAction = QStringLiteral("default");
// Notifications the service never reports closed are forgotten beyond these many.
constexpr qsizetype KeptLimit = 64;

} // namespace

DesktopNotifier::DesktopNotifier(QString applicationName, QString iconName, QString desktopEntry,
                                 QObject* parent)
    : QObject(parent), m_applicationName(std::move(applicationName)), m_iconName(std::move(iconName)),
      m_desktopEntry(std::move(desktopEntry))
{
}

bool DesktopNotifier::listen()
{
    if (m_listening)
        return true;
    // Only the signals of the name's owner, the desktop's notification service, are taken.
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_listening = bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this,
                              SLOT(actionInvoked(uint, QString))) &&
                  bus.connect(Service, Path, Service, QStringLiteral("ActivationToken"), this,
                              SLOT(activationToken(uint, QString))) &&
                  bus.connect(Service, Path, Service, QStringLiteral("NotificationClosed"), this,
                              SLOT(notificationClosed(uint, uint)));
    return m_listening;
}

void DesktopNotifier::notify(const QString& summary, const QString& body, const QString& key)
{
    // The bus is reached on first use only, so a program that never notifies never connects.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    const quint32 replacesNone = 0;
    const qint32 serverTimeout = -1;
    const bool clickable = !key.isEmpty() && listen();
    // The default action is what a click on the notification does; its label is seldom shown.
    const QStringList actions =
        clickable ? QStringList{DefaultAction, QStringLiteral("Показать")} : QStringList();
    call << m_applicationName << replacesNone << m_iconName << summary << body << actions
         << QVariantMap{{QStringLiteral("desktop-entry"), m_desktopEntry}} << serverTimeout;
    if (!clickable) {
        // Sent as a call that wants no reply: nothing waits, and a missing service answers nothing.
        bus.send(call);
        return;
    }
    // The answer, the notification's id, comes later; nothing waits for it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> reply = *call;
        call->deleteLater();
        if (reply.isError())
            return;
        if (m_keys.size() >= KeptLimit)
            m_keys.erase(m_keys.begin());
        m_keys.insert(reply.value(), key);
    });
}

void DesktopNotifier::activationToken(uint id, const QString& token)
{
    if (m_keys.contains(id))
        m_tokens.insert(id, token);
}

void DesktopNotifier::actionInvoked(uint id, const QString& action)
{
    const auto found = m_keys.constFind(id);
    if (found == m_keys.cend() || action != DefaultAction)
        return;
    emit clicked(found.value(), m_tokens.take(id));
}

void DesktopNotifier::notificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    // Closing follows a click, so the key is dropped only after the click was told.
    m_keys.remove(id);
    m_tokens.remove(id);
}
