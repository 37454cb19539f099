/*
 * Plays the desktop's side of the file chooser portal on a private session bus, and checks both
 * what SaveDialog asks and what it makes of the answer. main publishes the bus before the
 * application exists, initTestCase puts the portal on it, and each data row sets the answer before
 * running the dialog. SaveFile stores the request and returns its path; a timer then sends the
 * Response signal on that path while execute is waiting. Afterwards the stored request and the
 * dialog's file name and filter are compared.
 */
#include "PrivateSessionBus.h"
#include "widgets/SaveDialog.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The portal's filter, as the file chooser interface defines it: a name and (kind, pattern) rules.
struct Rule
{
    uint kind = 0;
    QString pattern;
};
struct Filter
{
    QString name;
    QList<Rule> rules;
};

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// be done at global scope.
Q_DECLARE_METATYPE(Rule)
Q_DECLARE_METATYPE(Filter)

namespace {

// Writes the D-Bus structure (us). The reader below must take the fields in the same order.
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

// Writes (sa(us)): the name, then the list, whose elements go through the operators for Rule.
QDBusArgument& operator<<(QDBusArgument& argument, const Filter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Filter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

} // namespace

// A desktop's file chooser portal on the test's bus: it keeps what it was asked and answers as the
// user in its dialog would, a moment later.
class FileChooserPortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")

public:
    // Assigned in initTestCase before the first request; the delayed answer in SaveFile is sent on
    // it.
    QDBusConnection connection{QString()};
    QString title;
    // The filters entry stays a raw QDBusArgument here until filters() decodes it.
    QVariantMap options;
    uint response = 0;     // 0 chosen, 1 cancelled
    QString chosenFile;    // answered when chosen
    int chosenFilter = -1; // the position of the filter answered, or -1

public slots:
    // Exported to the bus under its own name, with a signature made from the parameter types, so
    // both must match the call the dialog sends.
    QDBusObjectPath SaveFile(const QString& parentWindow, const QString& askedTitle, const QVariantMap& asked)
    {
        Q_UNUSED(parentWindow);
        title = askedTitle;
        options = asked;
        // Builds the request path from the caller's unique name and its token: a caller :1.42
        // gives /request/1_42/ and the token after PortalPath. The message is available only
        // during the call, so this cannot wait for the timer.
        QString sender = message().service().mid(1);
        sender.replace(u'.', u'_');
        const QString request = PortalPath + QStringLiteral("/request/") + sender + u'/' +
                                asked.value(QStringLiteral("handle_token")).toString();
        // Answers later so that the caller gets the request path first. The path is captured by
        // value because the call has returned by then.
        QTimer::singleShot(100, this, [this, request] {
            QVariantMap results;
            if (response == 0) {
                results.insert(QStringLiteral("uris"),
                               QStringList{QUrl::fromLocalFile(chosenFile).toString()});
                // Sends back one of the filters the dialog asked with, found by its position.
                // Without this entry the dialog has to keep its own type.
                if (chosenFilter >= 0)
                    results.insert(QStringLiteral("current_filter"),
                                   QVariant::fromValue(filters().value(chosenFilter)));
            }
            QDBusMessage answer = QDBusMessage::createSignal(
                request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            answer << response << results;
            connection.send(answer);
        });
        return QDBusObjectPath(request);
    }

public:
    // Not a slot, so ExportAllSlots leaves it off the bus. It decodes the filters of the latest
    // request.
    QList<Filter> filters() const
    {
        QList<Filter> list;
        qvariant_cast<QDBusArgument>(options.value(QStringLiteral("filters"))) >> list;
        return list;
    }
};

// The save dialog on a desktop with a file chooser portal: the desktop's own dialog asks, with the
// program's title, file types and proposed name, and its answer is the save's.
class TestPortalDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestPortalDialog(const PrivateSessionBus& bus) : m_bus(bus) {}

private slots:
    void initTestCase();
    void desktopDialogAsks_data();
    void desktopDialogAsks();

private:
    // Only a reference: the bus has to outlive the test object, as it does in main.
    const PrivateSessionBus& m_bus;
    FileChooserPortal m_portal;
};

void TestPortalDialog::initTestCase()
{
    QVERIFY(m_bus.isRunning());
    // Inner types are registered before the types that hold them, since a list's D-Bus signature
    // is built from that of its element.
    qDBusRegisterMetaType<Rule>();
    qDBusRegisterMetaType<QList<Rule>>();
    qDBusRegisterMetaType<Filter>();
    qDBusRegisterMetaType<QList<Filter>>();
    // A connection of its own, so the portal and the dialog talk over the bus as two separate
    // programs would.
    m_portal.connection = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("portal"));
    QVERIFY(m_portal.connection.isConnected());
    // The object comes before the service name, so whoever sees the name also finds the object.
    QVERIFY(m_portal.connection.registerObject(PortalPath, &m_portal, QDBusConnection::ExportAllSlots));
    QVERIFY(m_portal.connection.registerService(PortalService));
}

void TestPortalDialog::desktopDialogAsks_data()
{
    QTest::addColumn<uint>("response");
    QTest::addColumn<int>("filter");
    // The filter column counts from 0, so 1 is the CSV type; -1 sends no filter back.
    QTest::newRow("chosen, with another type") << 0u << 1;
    QTest::newRow("chosen, type kept") << 0u << -1;
    QTest::newRow("cancelled") << 1u << -1;
}

void TestPortalDialog::desktopDialogAsks()
{
    QFETCH(uint, response);
    QFETCH(int, filter);
    QTemporaryDir folder;
    QWidget window;
    window.show();
    SaveDialog dialog(&window);
    dialog.setFilter(QStringLiteral("Файлы TXT (*.txt)|*.TXT|Файлы CSV (*.csv)|*.CSV"));
    dialog.setFileName(folder.filePath(QStringLiteral("kurs.txt")));
    m_portal.response = response;
    m_portal.chosenFile = folder.filePath(QStringLiteral("курсы.csv"));
    m_portal.chosenFilter = filter;

    bool qtDialogShown = false;
    QTimer watch;
    // Fires inside execute, while its event loop waits. At 10 ms a tick it looks several times
    // before the portal answers after 100 ms.
    connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            qtDialogShown = qtDialogShown || (qobject_cast<QFileDialog*>(widget) && widget->isVisible());
        // While the desktop's dialog asks, the window takes no input.
        QVERIFY(!window.isEnabled());
    });
    watch.start(10);
    const bool chosen = dialog.execute();
    watch.stop();
    QVERIFY(!qtDialogShown);
    QVERIFY(window.isEnabled());

    QCOMPARE(m_portal.title, QStringLiteral("Сохранить файл"));
    QCOMPARE(m_portal.options.value(QStringLiteral("current_name")).toString(), QStringLiteral("kurs.txt"));
    // The folder travels as raw file name bytes with a closing zero byte, not as a string.
    QCOMPARE(m_portal.options.value(QStringLiteral("current_folder")).toByteArray(),
             QFile::encodeName(folder.path()) + '\0');
    QVERIFY(m_portal.options.value(QStringLiteral("modal")).toBool());
    const QList<Filter> asked = m_portal.filters();
    QCOMPARE(asked.size(), 2);
    // The masks of a type are those its description shows, as in Qt's dialog.
    QCOMPARE(asked[1].name, QStringLiteral("Файлы CSV (*.csv)"));
    QCOMPARE(asked[1].rules.size(), 1);
    QCOMPARE(asked[1].rules[0].pattern, QStringLiteral("*.csv"));

    QCOMPARE(chosen, response == 0);
    // After a cancel the dialog still holds the name it was given, not the portal's.
    QCOMPARE(dialog.fileName(),
             folder.filePath(response == 0 ? QStringLiteral("курсы.csv") : QStringLiteral("kurs.txt")));
    // The dialog counts types from 1, so the portal's filter 1 becomes 2. With no filter answered
    // the index stays 1.
    QCOMPARE(dialog.filterIndex(), filter >= 0 ? filter + 1 : 1);
}

// Written out because QTEST_MAIN would create the application first and build the test object
// without arguments.
int main(int argc, char** argv)
{
    // The dialog's first use of the session bus must find the private one.
    PrivateSessionBus bus;
    bus.publish();
    QApplication application(argc, argv);
    TestPortalDialog test(bus);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_portaldialog.moc"
