#include "MainWindowParts.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "TestKeyring.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "system/clock/Clock.h"
#include "system/net/CredentialStore.h"
#include "widgets/DownloadProgress.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

const QString ProxyUser = QStringLiteral("Иван");
const QString ProxyPassword = QStringLiteral("Секрет-42:x");
const QString NewProxyPassword = QStringLiteral("Другой-17:y");

// Types text of any script, key by key: QTest::keyClicks() knows the Latin letters only.
void typeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

// What the user does in each credentials dialog of a run: types a user name and a password and
// presses Enter, with "Сохранять настройки" left ticked or unticked first; or presses Escape.
struct Answer
{
    QString user;
    QString password;
    bool save = true;
    bool accept = true;
};

const Answer Cancel{QString(), QString(), true, false};

// A user at the keyboard in front of one run of the program: while watching, answers every
// credentials dialog alike and closes every error box with Enter; keeps what they showed.
class User : public QObject
{
public:
    explicit User(const Answer& answer) : m_answer(answer)
    {
        m_watch.setInterval(10);
        connect(&m_watch, &QTimer::timeout, this, &User::look);
    }

    void watch(bool on) { on ? m_watch.start() : m_watch.stop(); }

    QStringList shownUsers;
    QStringList shownPasswords;
    QStringList errors;

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            errors.append(box->text());
            QTest::keyClick(box, Qt::Key_Return);
            return;
        }
        if (!modal || modal->objectName() != QLatin1String("fmPassword") || modal == m_answered)
            return;
        m_answered = modal;
        auto* user = namedChild<QLineEdit>(*modal, "edUser");
        auto* password = namedChild<QLineEdit>(*modal, "edPassword");
        auto* save = namedChild<QCheckBox>(*modal, "cbSavePassword");
        shownUsers.append(user->text());
        shownPasswords.append(password->text());
        QVERIFY(save->isChecked());
        if (!m_answer.accept) {
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        user->setFocus();
        QTest::keyClick(user, Qt::Key_A, Qt::ControlModifier);
        typeText(user, m_answer.user);
        QTest::keyClick(user, Qt::Key_Tab);
        QTest::keyClick(password, Qt::Key_A, Qt::ControlModifier);
        typeText(password, m_answer.password);
        QTest::keyClick(password, Qt::Key_Tab);
        if (!m_answer.save)
            QTest::keyClick(save, Qt::Key_Space);
        QTest::keyClick(save, Qt::Key_Return);
    }

    Answer m_answer;
    QTimer m_watch;
    QPointer<QWidget> m_answered;
};

// Each run of a test fetches the rates of another day, which its archive does not hold yet; the
// dollar's rate tells the days apart.
const QDate firstDay(2024, 3, 11);

double dollarOn(QDate day)
{
    return 28.0 + double(firstDay.daysTo(day));
}

} // namespace

// The proxy credentials of the main window from one run of the program to the next: kept in the
// desktop's keyring when it runs (on a private session bus), for the run only when it does not.
class TestProxyKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void restartAsksForWhatIsNotKept_data();
    void restartAsksForWhatIsNotKept();
    void refusedPasswordLeavesKeyring();
    void keptPasswordGoesOnlyToItsProxy();
    void keyringWaitKeepsWindowAlive();

private:
    // One run of the program on `day` with the user at work: the window is made, "Получить курсы"
    // pressed and the window closed. True when the dollar's rate of the day came through the proxy.
    bool runProgram(QDate day, User& user);
    // Starts the proxy that lets the user through with `password`, on `port` or any free one.
    void startProxy(const QString& password, int port = 0);
    // No file under the sandbox (settings, temporary files, archive) holds the password.
    void verifyNoPasswordInFiles(const QString& password);

    std::unique_ptr<TestKeyring> m_keyring;
    std::unique_ptr<UserSandbox> m_sandbox;
    std::unique_ptr<RatesService> m_proxy;
};

void TestProxyKeyring::initTestCase()
{
    m_keyring = std::make_unique<TestKeyring>();
    QVERIFY2(m_keyring->isReady(), qPrintable(m_keyring->errorString()));
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    if (m_keyring->isAvailable())
        QTest::failOnWarning(QRegularExpression(QStringLiteral("хранилищ")));
}

void TestProxyKeyring::init()
{
    m_sandbox = std::make_unique<UserSandbox>();
}

void TestProxyKeyring::cleanup()
{
    // What one test kept stays out of the next, which may meet a proxy on the same port.
    if (m_keyring->isAvailable() && m_proxy) {
        QVERIFY(CredentialStore(QStringLiteral("Kovrida"))
                    .remove(QStringLiteral("proxy 127.0.0.1:%1").arg(m_proxy->port())));
    }
    m_proxy.reset();
    m_sandbox.reset();
}

void TestProxyKeyring::startProxy(const QString& password, int port)
{
    QJsonObject rates;
    for (QDate day = firstDay; day < firstDay.addDays(5); day = day.addDays(1)) {
        rates.insert(day.toString(QStringLiteral("dd.MM.yyyy")),
                     QJsonObject{{"R01235", QJsonArray{"1", QString::number(dollarOn(day))}}});
    }
    QStringList arguments{QStringLiteral("--mode"),           QStringLiteral("proxy"),
                          QStringLiteral("--proxy-user"),     ProxyUser,
                          QStringLiteral("--proxy-password"), password};
    if (port != 0)
        arguments << QStringLiteral("--port") << QString::number(port);
    m_proxy.reset();
    m_proxy = std::make_unique<RatesService>(rates, arguments);
    QVERIFY(m_proxy->isRunning());
    // The rates host is reached through the proxy only.
    qputenv("KOVRIDA_RATES_URL", "http://rates.invalid");
    qputenv("http_proxy", m_proxy->url().toLatin1());
}

bool TestProxyKeyring::runProgram(QDate day, User& user)
{
    Clock::setToday(day);
    user.watch(true);
    auto window = std::make_unique<TfmMain>(QStringList{}, m_sandbox->path());
    window->showAsStarted();
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    const bool obtained = rateEdit(*window, 31)->value() == dollarOn(day);
    window.reset();
    user.watch(false);
    return obtained;
}

void TestProxyKeyring::verifyNoPasswordInFiles(const QString& password)
{
    QDirIterator files(m_sandbox->path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    QStringList seen;
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray content = file.readAll();
        seen.append(file.fileName());
        QVERIFY2(!content.contains(password.toUtf8()), qPrintable(file.fileName()));
        QVERIFY2(!content.contains(
                     QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)),
                 qPrintable(file.fileName()));
    }
    // The scan saw the settings the runs wrote.
    QVERIFY2(seen.contains(m_sandbox->filePath(QStringLiteral("config/Kervalon/Kovrida.reg"))),
             qPrintable(seen.join(u' ')));
}

void TestProxyKeyring::restartAsksForWhatIsNotKept_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("save ticked") << true;
    QTest::newRow("save unticked") << false;
}

void TestProxyKeyring::restartAsksForWhatIsNotKept()
{
    QFETCH(bool, save);
    startProxy(ProxyPassword);
    const bool kept = save && m_keyring->isAvailable();
    // Without a keyring each run says in one line why it asks, and one more when the password
    // it was told to keep lasts for the run only.
    for (int run = 0; run < 2 && !m_keyring->isAvailable(); ++run) {
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(
                              QStringLiteral("^Пароль прокси-сервера не прочитан из хранилища паролей: .+")));
        if (save) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral(
                                     "^Пароль прокси-сервера сохранён только до выхода из программы: .+")));
        }
    }
    const Answer answer{ProxyUser, ProxyPassword, save, true};

    User first(answer);
    QVERIFY(runProgram(firstDay, first));
    QCOMPARE(first.shownUsers.value(0, QStringLiteral("not asked")), QString());

    // After a restart the kept credentials pass the proxy unasked; else the user is asked again.
    User second(answer);
    QVERIFY(runProgram(firstDay.addDays(1), second));
    QCOMPARE(second.shownUsers.isEmpty(), kept);
    QVERIFY(second.errors.isEmpty());
    verifyNoPasswordInFiles(ProxyPassword);
}

void TestProxyKeyring::refusedPasswordLeavesKeyring()
{
    if (!m_keyring->isAvailable())
        QSKIP("no keyring in this run");
    startProxy(ProxyPassword);
    User first({ProxyUser, ProxyPassword, true, true});
    QVERIFY(runProgram(firstDay, first));

    // The proxy's password has changed: the kept one is refused and leaves the keyring, even
    // though the user gives no other.
    startProxy(NewProxyPassword, m_proxy->port());
    User refusing(Cancel);
    QVERIFY(!runProgram(firstDay.addDays(1), refusing));
    QCOMPARE(refusing.shownUsers, QStringList{ProxyUser});
    QCOMPARE(refusing.shownPasswords, QStringList{ProxyPassword});
    QCOMPARE(refusing.errors, QStringList{QStringLiteral("Невозможно установить соединение.")});

    // Nothing is kept any more; the next accepted password takes its place.
    User again({ProxyUser, NewProxyPassword, true, true});
    QVERIFY(runProgram(firstDay.addDays(2), again));
    QCOMPARE(again.shownUsers, QStringList{QString()});
    User last(Cancel);
    QVERIFY(runProgram(firstDay.addDays(3), last));
    QVERIFY(last.shownUsers.isEmpty());
    verifyNoPasswordInFiles(NewProxyPassword);
}

void TestProxyKeyring::keptPasswordGoesOnlyToItsProxy()
{
    if (!m_keyring->isAvailable())
        QSKIP("no keyring in this run");
    startProxy(ProxyPassword);
    const int keptFor = m_proxy->port();
    User first({ProxyUser, ProxyPassword, true, true});
    QVERIFY(runProgram(firstDay, first));

    // Another proxy asks in the next run: it is not given the password kept for the first one.
    std::unique_ptr<RatesService> firstProxy = std::move(m_proxy);
    startProxy(ProxyPassword);
    QVERIFY(m_proxy->port() != keptFor);
    User other(Cancel);
    QVERIFY(!runProgram(firstDay.addDays(1), other));
    QCOMPARE(other.shownUsers, QStringList{QString()});
    QCOMPARE(other.shownPasswords, QStringList{QString()});

    // The first proxy still gets it unasked.
    std::swap(m_proxy, firstProxy);
    qputenv("http_proxy", m_proxy->url().toLatin1());
    User back(Cancel);
    QVERIFY(runProgram(firstDay.addDays(2), back));
    QVERIFY(back.shownUsers.isEmpty());
}

void TestProxyKeyring::keyringWaitKeepsWindowAlive()
{
    if (!m_keyring->isAvailable())
        QSKIP("no keyring in this run");
    startProxy(ProxyPassword);
    // The keyring takes the request and answers nothing, as while its own prompt is open.
    m_keyring->setPaused(true);
    Clock::setToday(firstDay);
    User user(Cancel);
    user.watch(true);
    auto window = std::make_unique<TfmMain>(QStringList{}, m_sandbox->path());
    window->showAsStarted();
    auto* indicator = namedChild<DownloadProgress>(*window, "paProgress");
    bool shown = false;
    QString what;
    QString cancelName;
    bool typedIgnored = false;
    QElapsedTimer sinceCancel;
    QTimer::singleShot(1500, [&] {
        shown = indicator->isVisible();
        what = namedChild<QLabel>(*indicator, "laWhat")->text();
        QAccessibleInterface* cancel =
            QAccessible::queryAccessibleInterface(namedChild<QPushButton>(*indicator, "btCancelDownload"));
        cancelName = cancel ? cancel->text(QAccessible::Name) : QString();
        // Other input waits, as during a download: the date cannot be changed meanwhile.
        auto* date = namedChild<QLineEdit>(*window, "edDate");
        const QString before = date->text();
        date->setCursorPosition(0);
        QTest::keyClick(date, Qt::Key_9);
        typedIgnored = date->text() == before;
        sinceCancel.start();
        QTest::mouseClick(namedChild<QPushButton>(*indicator, "btCancelDownload"), Qt::LeftButton);
    });
    QTest::mouseClick(namedChild<QPushButton>(*window, "btOk"), Qt::LeftButton);
    const qint64 cancelMs = sinceCancel.elapsed();
    const QString status = namedChild<QLabel>(*window, "lbRatesStatus")->text();
    window.reset();
    user.watch(false);
    m_keyring->setPaused(false);

    QVERIFY(sinceCancel.isValid());
    QVERIFY(shown);
    QCOMPARE(what, QStringLiteral("Ожидание хранилища паролей рабочего стола"));
    QCOMPARE(cancelName, QStringLiteral("Отмена"));
    QVERIFY(typedIgnored);
    QCOMPARE_LT(cancelMs, 1000);
    // The cancel ended the refresh: no credentials asked, no error box, the reason in the status line.
    QVERIFY(user.shownUsers.isEmpty());
    QVERIFY(user.errors.isEmpty());
    QVERIFY2(status.contains(QStringLiteral("загрузка отменена")), qPrintable(status));
}

QTEST_MAIN(TestProxyKeyring)
#include "tst_proxykeyring.moc"
