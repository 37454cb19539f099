#include "system/desktop/DesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotifier::DesktopNotifier(QString applicationName, QString iconName, QString desktopEntry)
    : m_applicationName(std::move(applicationName)), m_iconName(std::move(iconName)),
      m_desktopEntry(std::move(desktopEntry))
{
}

void DesktopNotifier::notify(const QString& summary, const QString& body) const
{
    // The bus is reached on first use only, so a program that never notifies never connects.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    const quint32 replacesNone = 0;
    const qint32 serverTimeout = -1;
    call << m_applicationName << replacesNone << m_iconName << summary << body << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), m_desktopEntry}} << serverTimeout;
    // Sent as a call that wants no reply: nothing waits, and a missing service answers nothing.
    bus.send(call);
}
