#include "system/instance/InstanceActivation.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QThread>
#include <unistd.h>
#include <utility>

namespace {

const QString Interface = QStringLiteral("org.freedesktop.Application");
const QString InstalledName = QStringLiteral("kovrida");
const QString BaseName = QStringLiteral("org.example.kovrida");
// The most an answer may take: the running copy answers from its event loop, which runs during
// downloads and dialogs too.
constexpr int CallTimeoutMs = 5000;
// How long a second start waits for a copy that has its guard but is still coming up.
constexpr int NameWaitMs = 5000;
// Tokens are short; a longer one is no token of a desktop's.
constexpr qsizetype TokenLimit = 1024;
// Requests held during the start-up beyond these many say nothing more.
constexpr qsizetype HeldLimit = 16;

QString platformToken(const QVariantMap& platformData)
{
    for (const char* key : {"activation-token", "desktop-startup-id"}) {
        const QString token = platformData.value(QString::fromLatin1(key)).toString();
        if (!token.isEmpty() && token.size() <= TokenLimit)
            return token;
    }
    return {};
}

QVariantMap ownPlatformData()
{
    QVariantMap data;
    const QString activation = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!activation.isEmpty())
        data.insert(QStringLiteral("activation-token"), activation);
    const QString startup = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!startup.isEmpty())
        data.insert(QStringLiteral("desktop-startup-id"), startup);
    return data;
}

} // namespace

QString InstanceActivation::busName(const QString& instanceName)
{
    if (instanceName == InstalledName)
        return BaseName;
    // Bus names allow few characters and 255 of them: a digest of the file name fits any.
    const QByteArray digest =
        QCryptographicHash::hash(instanceName.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return BaseName + QStringLiteral(".copy_") + QString::fromLatin1(digest);
}

QString InstanceActivation::objectPath(const QString& busName)
{
    return u'/' + QString(busName).replace(u'.', u'/');
}

InstanceActivation::InstanceActivation(const QString& instanceName, QObject* parent)
    : QObject(parent), m_busName(busName(instanceName))
{
}

InstanceActivation::~InstanceActivation()
{
    if (!m_listening)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(objectPath(m_busName));
    bus.unregisterService(m_busName);
}

bool InstanceActivation::listen()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!bus.registerObject(objectPath(m_busName), this, QDBusConnection::ExportScriptableSlots))
        return false;
    if (!bus.registerService(m_busName)) {
        bus.unregisterObject(objectPath(m_busName));
        return false;
    }
    m_listening = true;
    return true;
}

void InstanceActivation::deliver()
{
    m_delivering = true;
    const QList<Request> held = std::exchange(m_held, {});
    for (const Request& request : held)
        emitRequest(request);
}

bool InstanceActivation::askRunningCopy(const QString& instanceName, const QString& action)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString name = busName(instanceName);
    QDBusMessage call = QDBusMessage::createMethodCall(name, objectPath(name), Interface,
                                                       action.isEmpty() ? QStringLiteral("Activate")
                                                                        : QStringLiteral("ActivateAction"));
    if (action.isEmpty())
        call << ownPlatformData();
    else
        call << action << QVariantList() << ownPlatformData();
    // The copy that holds the guard may not have taken its name yet.
    const QDeadlineTimer deadline(NameWaitMs);
    for (;;) {
        const QDBusMessage reply = bus.call(call, QDBus::Block, CallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

bool InstanceActivation::fromSameUser()
{
    if (!calledFromDBus())
        return true;
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid())
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user who runs the program may ask it"));
    return false;
}

void InstanceActivation::Activate(const QVariantMap& platformData)
{
    if (fromSameUser())
        take(QString(), platformData);
}

void InstanceActivation::Open(const QStringList& uris, const QVariantMap& platformData)
{
    // The program opens no files: it comes forward.
    Q_UNUSED(uris);
    Activate(platformData);
}

void InstanceActivation::ActivateAction(const QString& actionName, const QVariantList& parameter,
                                        const QVariantMap& platformData)
{
    Q_UNUSED(parameter);
    if (fromSameUser())
        take(actionName, platformData);
}

void InstanceActivation::take(const QString& action, const QVariantMap& platformData)
{
    const Request request{action, platformToken(platformData)};
    if (!m_delivering) {
        if (m_held.size() < HeldLimit)
            m_held.append(request);
        return;
    }
    // Answered first: the window's work must not keep the caller waiting.
    QMetaObject::invokeMethod(
        this, [this, request] { emitRequest(request); }, Qt::QueuedConnection);
}

void InstanceActivation::emitRequest(const Request& request)
{
    if (request.action.isEmpty())
        emit activated(request.token);
    else
        emit actionActivated(request.action, request.token);
}
