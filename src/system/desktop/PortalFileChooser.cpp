/*
 * Asks the desktop portal for a file name to save under and turns its asynchronous answer into a
 * blocking call. saveFile subscribes to the request's Response signal, sends the question, and
 * then runs a local event loop until ResponseWait receives the answer or the portal leaves the
 * bus. The filters travel as nested D-Bus structures, so their types are registered with Qt before
 * the message is built. An empty optional means the question could not be put, while a Choice with
 * an empty file means that it was put but brought no local file.
 */
#include "system/desktop/PortalFileChooser.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString Interface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// Limits the wait for a call's direct reply only; the time the user spends in the dialog has no
// limit.
constexpr int CallTimeoutMs = 10000;

// The portal's filter: a name and its rules, each a kind (0: a glob pattern) and a pattern.
struct Rule
{
    uint kind = 0;
    QString pattern;
};
struct PortalFilter
{
    QString name;
    QList<Rule> rules;
};

} // namespace

// The metatype declarations must stand outside the unnamed namespace, because they specialize a
// template of Qt's; hence the namespace is closed and opened again around them.
Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(PortalFilter)

namespace {

// Field order and types form the wire signature, here (us); the reading operator must take them in
// the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const Rule& rule)
{
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Rule& rule)
{
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}

// Goes out as (sa(us)): the name, then an array of the rules written by the operator above.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    // The static initializer runs once, however often saveFile is called. The list types are
    // registered as well, since the filters are sent as an array and each filter holds one.
    static const bool registered = [] {
        qDBusRegisterMetaType<Rule>();
        qDBusRegisterMetaType<QList<Rule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    Q_UNUSED(registered);
}

PortalFilter portalFilter(const PortalFileChooser::Filter& filter)
{
    PortalFilter result{filter.name, {}};
    for (const QString& pattern : filter.patterns)
        result.rules.append({0, pattern});
    return result;
}

bool portalThere(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(Service))
        return true;
    // A portal is usually started by the bus on first use.
    const QDBusMessage reply =
        bus.call(QDBusMessage::createMethodCall(
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")),
                 QDBus::Block, CallTimeoutMs);
    // An error reply counts as no portal. value(0) yields an invalid variant, and so an empty
    // list, if the reply has no arguments.
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).toStringList().contains(Service);
}

// Receives the request's Response signal.
class ResponseWait : public QObject
{
    Q_OBJECT

public:
    QEventLoop loop;
    bool answered = false;
    // Anything but 0 means that no file was chosen. Starting at a nonzero code makes a portal that
    // vanishes before answering look like a cancelled dialog.
    uint response = 2;
    QVariantMap results;

public slots:
    void Response(uint code, const QVariantMap& answer)
    {
        answered = true;
        response = code;
        results = answer;
        loop.quit();
    }
};

} // namespace

bool PortalFileChooser::available()
{
    return portalThere(QDBusConnection::sessionBus());
}

std::optional<PortalFileChooser::Choice>
PortalFileChooser::saveFile(const QString& parentWindow, const QString& title, const QList<Filter>& filters,
                            int currentFilter, const QString& currentFile)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    registerTypes();

    // The request's object is named by the caller's token, so its answer is listened for before
    // the question is asked; only the portal's own signal is taken.
    const QString token = QStringLiteral("kovrida%1").arg(QRandomGenerator::global()->generate());
    // The request path contains the caller's unique bus name without its colon and with dots
    // turned into underscores: :1.42 becomes 1_42.
    QString sender = bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString requestPath = Path + QStringLiteral("/request/") + sender + u'/' + token;
    ResponseWait wait;
    if (!bus.connect(Service, requestPath, RequestInterface, QStringLiteral("Response"), &wait,
                     SLOT(Response(uint, QVariantMap))))
        return std::nullopt;

    QList<PortalFilter> portalFilters;
    for (const Filter& filter : filters)
        portalFilters.append(portalFilter(filter));
    QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("modal"), true}};
    if (!portalFilters.isEmpty()) {
        options.insert(QStringLiteral("filters"), QVariant::fromValue(portalFilters));
        // An index outside the list, such as -1, leaves the initial filter to the portal.
        if (currentFilter >= 0 && currentFilter < portalFilters.size())
            options.insert(QStringLiteral("current_filter"),
                           QVariant::fromValue(portalFilters[currentFilter]));
    }
    if (!currentFile.isEmpty()) {
        const QFileInfo file(currentFile);
        options.insert(QStringLiteral("current_name"), file.fileName());
        // A relative name gives no folder to start in. The folder is sent as bytes with a closing
        // zero, as the portal expects, because a file name need not be valid UTF-8. For
        // /home/u/rates.csv the name is rates.csv and the folder /home/u.
        if (file.isAbsolute())
            options.insert(QStringLiteral("current_folder"),
                           QFile::encodeName(file.absolutePath()).append('\0'));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("SaveFile"));
    call << parentWindow << title << options;
    // The window keeps painting while the portal answers.
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, CallTimeoutMs);
    // The reply carries only the request's path; the user's choice comes later by signal. An error
    // here, for instance from a portal without a file chooser, sends the caller to its own dialog.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        bus.disconnect(Service, requestPath, RequestInterface, QStringLiteral("Response"), &wait,
                       SLOT(Response(uint, QVariantMap)));
        return std::nullopt;
    }
    // An older portal names the request itself.
    const QString answeredPath = qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path();
    // The subscription moves to the path the portal really uses; otherwise its Response would
    // never arrive and the loop below would keep waiting.
    if (!answeredPath.isEmpty() && answeredPath != requestPath) {
        bus.disconnect(Service, requestPath, RequestInterface, QStringLiteral("Response"), &wait,
                       SLOT(Response(uint, QVariantMap)));
        bus.connect(Service, answeredPath, RequestInterface, QStringLiteral("Response"), &wait,
                    SLOT(Response(uint, QVariantMap)));
    }
    // A portal that goes away answers nothing more: the question counts as cancelled.
    const QDBusServiceWatcher gone(Service, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &wait.loop, &QEventLoop::quit);
    // The answer may already have come while the call above was processing events. Quitting a loop
    // that is not yet running has no effect, so entering it then would wait for a second answer
    // that never comes.
    if (!wait.answered)
        wait.loop.exec();

    Choice choice;
    if (wait.response != 0)
        return choice;
    // An empty list of addresses gives an empty URL, which is not a local file, so it ends as a
    // cancelled choice.
    const QUrl url(wait.results.value(QStringLiteral("uris")).toStringList().value(0));
    if (!url.isLocalFile())
        return choice;
    choice.file = url.toLocalFile();
    const QVariant chosen = wait.results.value(QStringLiteral("current_filter"));
    // A structure inside the results arrives still packed as a QDBusArgument and is unpacked by
    // the operator above. The filter is then recognised by its name alone; when none matches, or
    // the portal sends no filter, the position stays -1.
    if (chosen.canConvert<QDBusArgument>()) {
        PortalFilter filter;
        qvariant_cast<QDBusArgument>(chosen) >> filter;
        for (int i = 0; i < portalFilters.size(); ++i) {
            if (portalFilters[i].name == filter.name)
                choice.filter = i;
        }
    }
    return choice;
}

#include "PortalFileChooser.moc"
