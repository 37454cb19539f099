/*
 * Drives ServiceClient over real connections to a local RatesService whose mode decides how it
 * answers. init() puts known content into the target file before a test, so a failed download can
 * be shown to have left it alone, and cleanup() stops the service and clears the environment. The
 * client is pointed at the service, a proxy or a certificate bundle through environment variables,
 * which the tests set before downloading. The proxy tests also need someone to answer the
 * credentials dialog, and DialogAnswer does that from a timer while the dialog is open.
 */
#include "FileBytes.h"
#include "RatesService.h"
#include "TestCertificate.h"
#include "rates/PasswordForm.h"
#include "rates/ServiceClient.h"
#include "rates/ServicePaths.h"
#include "widgets/BusyCursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// init() writes this to the target file, and the failure tests compare the file with it
// afterwards.
const QByteArray earlierContent = "earlier content";

// Answers the credentials dialog when it opens: remembers what it showed, types the given
// credentials and presses OK, or presses "Отмена".
class DialogAnswer
{
public:
    // One scripted reply. By default it leaves saving ticked and presses OK.
    struct Answer
    {
        QString user;
        QString password;
        bool save = true;
        bool accept = true;
    };

    // Used up from the front, one for a dialog, so it has to be filled before the download starts.
    // What is left over tells how many dialogs did not appear.
    QList<Answer> answers;
    // Holds what the fields contained before anything was typed. Its length is the number of
    // dialogs that were answered.
    QStringList shownUsers;
    QStringList shownPasswords;

    // The returned function keeps a pointer to this object, so the DialogAnswer has to outlive the
    // client. The tests therefore declare it first.
    ServiceClient::CredentialsPrompt prompt()
    {
        return [this](ServiceClient::Credentials& credentials) {
            // ask() does not return until the dialog closes, so the reply is queued beforehand.
            // The zero timer fires once the dialog's own event loop runs.
            QTimer::singleShot(0, [this] { answer(); });
            return TfmPassword::ask(credentials);
        };
    }

private:
    void answer()
    {
        auto* dialog = qobject_cast<TfmPassword*>(QApplication::activeModalWidget());
        // With no reply left the dialog is rejected, so an unexpected extra question ends as a
        // cancelled download instead of blocking the test for good.
        if (!dialog || answers.isEmpty()) {
            if (dialog)
                dialog->reject();
            return;
        }
        const Answer next = answers.takeFirst();
        // Read before the fields are overwritten below, to catch what the client had filled in.
        shownUsers.append(dialog->edUser->text());
        shownPasswords.append(dialog->edPassword->text());
        // Saving must be offered as ticked, and the password must be masked, each time the dialog
        // opens.
        QVERIFY(dialog->cbSavePassword->isChecked());
        QCOMPARE(dialog->edPassword->echoMode(), QLineEdit::Password);
        dialog->edUser->setText(next.user);
        dialog->edPassword->setText(next.password);
        dialog->cbSavePassword->setChecked(next.save);
        // Goes through the real button, so its connection to the dialog is tested as well. It
        // comes last because the click closes the dialog.
        QTest::mouseClick(next.accept ? dialog->btOk : dialog->btCancel, Qt::LeftButton);
    }
};

} // namespace

// init() and cleanup() surround every row of a table as well as every plain test, so a row starts
// with a fresh file and no service.
class TestServiceClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void downloadsDailyDocument();
    void failedAnswersLeaveFileUntouched_data();
    void failedAnswersLeaveFileUntouched();
    void silentServerEndsWithinTimeout();
    void unboundedAnswersFail_data();
    void unboundedAnswersFail();
    void followsRedirect();
    void lineOutcomesAreNamed_data();
    void lineOutcomesAreNamed();
    void tooManyRequestsPauseTheNextOnes();
    void proxyCredentialsSaved();
    void proxyCredentialsNotSaved();
    void proxyAsksAgainAfterWrongPassword();
    void proxyDialogCancelled();
    void proxyTunnelToHttps();
    void unwritableFileIsAnError();

private:
    // Reduces the result to whether a document was found. Tests that must tell a cancelled dialog
    // from an error call DownloadFile() themselves.
    bool download(ServiceClient& client, const QString& path = ServicePaths::daily(QDate(2007, 3, 6)));
    void startProxy();
    QByteArray fileContent() const;

    // Lives as long as the test object, so all tests use one folder. Some check that nothing but
    // the target file is in it.
    QTemporaryDir m_dir;
    QString m_file;
    std::unique_ptr<RatesService> m_service;
    // Made once for the whole run, unlike the service, and shared by the https tests.
    std::unique_ptr<TestCertificate> m_certificate;
};

void TestServiceClient::initTestCase()
{
    m_certificate = std::make_unique<TestCertificate>();
    QVERIFY2(m_certificate->isValid(), qPrintable(m_certificate->errorString()));
    // Proxy settings of the machine running the tests could divert requests meant for the local
    // service.
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
    qunsetenv("no_proxy");
    qunsetenv("ALL_PROXY");
    qunsetenv("all_proxy");
}

void TestServiceClient::init()
{
    // Opening for writing truncates, so whatever the previous test downloaded is gone. The file is
    // closed when the function ends, before the test body runs.
    m_file = m_dir.filePath(QStringLiteral("TMP.txt"));
    QFile file(m_file);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(earlierContent);
}

void TestServiceClient::cleanup()
{
    // Stops the service and removes the variables a test may have set, so the next one does not
    // inherit an address, proxy or certificate.
    m_service.reset();
    qunsetenv("KOVRIDA_RATES_URL");
    qunsetenv("http_proxy");
    qunsetenv(HttpClient::CaBundleVariable);
}

bool TestServiceClient::download(ServiceClient& client, const QString& path)
{
    return client.DownloadFile(path, m_file).found();
}

// Sets up a proxy that demands a login with non-Latin letters in the name and a colon in the
// password, so both have to survive encoding.
void TestServiceClient::startProxy()
{
    m_service = std::make_unique<RatesService>(
        QStringList{"--mode", "proxy", "--proxy-user", "Иван", "--proxy-password", "pa:ss"});
    QVERIFY(m_service->isRunning());
    // The rates host is reached through the proxy only: its name is never resolved.
    qputenv("KOVRIDA_RATES_URL", "http://rates.invalid");
    qputenv("http_proxy", m_service->url().toLatin1());
}

QByteArray TestServiceClient::fileContent() const
{
    return readAll(m_file);
}

void TestServiceClient::downloadsDailyDocument()
{
    m_service = std::make_unique<RatesService>();
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", m_service->url().toLatin1());
    // The empty prompt means no dialog can be opened, which suits tests where nobody asks for
    // credentials.
    ServiceClient client({});
    // The dynamic document comes first and the daily one replaces it in the same file, so the
    // content checked below also proves that a download overwrites.
    QVERIFY(download(client, ServicePaths::dynamic(QDate(2007, 2, 27), QDate(2007, 2, 28), "R01375")));
    QVERIFY(download(client));
    const QByteArray body = fileContent();
    QVERIFY(body.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?><ValCurs Date=\"06.03.2007\""));
    // The bytes are windows-1251, as the declaration says: the body has to reach the file without
    // being re-encoded.
    QVERIFY(body.contains("<Name>\xc4\xee\xeb\xeb\xe0\xf0 \xd1\xd8\xc0</Name>")); // Доллар США
    // Fixes the order of the requests and their exact form, with day/month/year and unescaped
    // slashes.
    QCOMPARE(
        m_service->requests(),
        (QStringList{"/scripts/XML_dynamic.asp?date_req1=27/02/2007&date_req2=28/02/2007&VAL_NM_RQ=R01375",
                     "/scripts/XML_daily.asp?date_req=06/03/2007"}));
}

void TestServiceClient::failedAnswersLeaveFileUntouched_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("404") << "status404";
    QTest::newRow("500") << "status500";
    QTest::newRow("body cut short") << "truncated";
}

void TestServiceClient::failedAnswersLeaveFileUntouched()
{
    QFETCH(QString, mode);
    m_service = std::make_unique<RatesService>(QStringList{"--mode", mode});
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", m_service->url().toLatin1());
    ServiceClient client({});
    QVERIFY(!download(client));
    QCOMPARE(fileContent(), earlierContent);
    // A failed answer is not retried: the service has seen one request.
    QCOMPARE(m_service->requests().size(), 1);
}

void TestServiceClient::silentServerEndsWithinTimeout()
{
    m_service = std::make_unique<RatesService>(QStringList{"--mode", "hang"});
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", m_service->url().toLatin1());
    ServiceClient client({});
    // Keeps the wait for the silent service to about two seconds instead of the default limits.
    HttpClient::Limits limits;
    limits.connect = std::chrono::seconds(2);
    limits.idle = std::chrono::seconds(2);
    client.setLimits(limits);
    QVERIFY(!download(client));
    QCOMPARE(fileContent(), earlierContent);

    // Nothing listens on the port any more: the connection is refused at once.
    const QString closed = m_service->url();
    // The address was copied before this, as the service object that knows its port is gone from
    // here on.
    m_service.reset();
    qputenv("KOVRIDA_RATES_URL", closed.toLatin1());
    QVERIFY(!download(client));
}

void TestServiceClient::unboundedAnswersFail_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("endless") << "endless";
    QTest::newRow("huge") << "huge";
    QTest::newRow("drip") << "drip";
}

void TestServiceClient::unboundedAnswersFail()
{
    // An answer that never ends, one far too large and one that drips: each is a failed
    // download that leaves neither the old file changed nor a partial copy beside it.
    QFETCH(QString, mode);
    m_service = std::make_unique<RatesService>(QStringList{"--mode", mode});
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", m_service->url().toLatin1());
    ServiceClient client({});
    // An idle limit cannot end an answer whose data keeps arriving, so this test sets a limit on
    // the total time and one on the size.
    HttpClient::Limits limits;
    limits.total = std::chrono::seconds(2);
    limits.maxBodySize = 1024 * 1024;
    client.setLimits(limits);
    QVERIFY(!download(client));
    QCOMPARE(fileContent(), earlierContent);
    // Hidden files are listed too, since a partial copy might have a name starting with a dot.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TMP.txt"});
}

void TestServiceClient::followsRedirect()
{
    m_service = std::make_unique<RatesService>(QStringList{"--mode", "redirect"});
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", m_service->url().toLatin1());
    ServiceClient client({});
    QVERIFY(download(client));
    QVERIFY(fileContent().contains("<ValCurs Date=\"06.03.2007\""));
    // Both requests reach the same service, and the second keeps the query while the path gains
    // the prefix.
    QCOMPARE(m_service->requests(), (QStringList{"/scripts/XML_daily.asp?date_req=06/03/2007",
                                                 "/moved/scripts/XML_daily.asp?date_req=06/03/2007"}));
}

// The texts carry {host} and {port} because the port is known only once the service has started.
// The test fills them in.
void TestServiceClient::lineOutcomesAreNamed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("secure"); // https with the test's certificate, trusted unless said
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("reason"); // empty: a document came

    const QString moved = QStringLiteral("/moved/scripts/XML_daily.asp?date_req=06/03/2007");
    // %1 takes the redirect target, which the user is meant to see in the message.
    const QString refused = QStringLiteral(
        "сервер {host} перенаправил запрос на «%1»; по перенаправлению на другой сервер или без шифрования "
        "программа не идёт");
    QTest::newRow("https") << QStringList{} << true << true << QString();
    // The service compresses without being asked, and the file must still begin with the plain XML
    // declaration.
    QTest::newRow("compressed unasked") << QStringList{"--gzip"} << false << false << QString();
    // Encrypted, but the certificate bundle is not given to the client, so verification has to
    // fail.
    QTest::newRow("untrusted certificate")
        << QStringList{} << true << false
        << "сертификат сервера {host} не заслуживает доверия, ответ не принят";
    QTest::newRow("403 of the service's protection")
        << QStringList{"--mode", "status403"} << false << false
        << "сервер {host} отказал в доступе (код 403): запрос остановила защита сервиса";
    // Same port but another host name, which is enough to count as a different server.
    QTest::newRow("redirect to another host") << QStringList{"--mode", "redirect-away"} << false << false
                                              << refused.arg("http://localhost:{port}" + moved);
    // Host and port stay the same and the scheme alone drops to http, so the refusal is due to the
    // lost encryption.
    QTest::newRow("redirect down to http") << QStringList{"--mode", "redirect-down"} << true << true
                                           << refused.arg("http://127.0.0.1:{port}" + moved);
    // 1048577 is 1024 * 1024 + 1, a single byte over the limit the test sets, so this checks the
    // exact boundary.
    QTest::newRow("over the limit")
        << QStringList{"--mode", "huge", "--huge-size", "1048577"} << false << false
        << "ответ сервера {host} больше 1 МБ, документ курсов не бывает так велик";
    // The limit has to hold for the unpacked body, since the packed one may be far smaller.
    QTest::newRow("compressed over the limit")
        << QStringList{"--gzip", "--mode", "huge", "--huge-size", "1048577"} << false << false
        << "ответ сервера {host} больше 1 МБ, документ курсов не бывает так велик";
}

void TestServiceClient::lineOutcomesAreNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, secure);
    QFETCH(bool, trusted);
    QFETCH(QString, reason);
    // A secure row adds the certificate options to its own arguments, so any mode can be combined
    // with https.
    m_service =
        std::make_unique<RatesService>(secure ? arguments + m_certificate->serviceArguments() : arguments);
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", m_service->url().toLatin1());
    // Set before the client is created, and only for trusted rows. cleanup() removes it, so a
    // later untrusted row does not profit from it.
    if (trusted)
        qputenv(HttpClient::CaBundleVariable, m_certificate->caBundle().toLocal8Bit());
    ServiceClient client({});
    HttpClient::Limits limits;
    limits.maxBodySize = 1024 * 1024;
    client.setLimits(limits);
    const bool downloaded = download(client);
    // An empty reason stands for success: the error text must then be empty too, and the document
    // complete from its first byte.
    if (reason.isEmpty()) {
        QVERIFY2(downloaded, qPrintable(client.errorString()));
        QCOMPARE(client.errorString(), QString());
        QVERIFY(fileContent().startsWith(
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?><ValCurs Date=\"06.03.2007\""));
        return;
    }
    QVERIFY(!downloaded);
    const QString port = QString::number(m_service->port());
    // replace() changes `reason` in place. {host} becomes the address with its port, and {port}
    // fills the bare port in redirect targets.
    QCOMPARE(client.errorString(),
             reason.replace(QLatin1String("{host}"), QStringLiteral("127.0.0.1:") + port)
                 .replace(QLatin1String("{port}"), port));
    QCOMPARE(fileContent(), earlierContent);
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TMP.txt"});
}

void TestServiceClient::tooManyRequestsPauseTheNextOnes()
{
    // The service refuses every request in this mode and asks for a pause of two seconds.
    m_service = std::make_unique<RatesService>(QStringList{"--mode", "status429", "--retry-after", "2"});
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", m_service->url().toLatin1());
    const QString host = QStringLiteral("127.0.0.1:%1").arg(m_service->port());
    ServiceClient client({});
    QVERIFY(!download(client));
    QCOMPARE(
        client.errorString(),
        QStringLiteral("сервер %1 отказал: слишком много запросов (код 429), следующий запрос — не раньше "
                       "чем через 2 с")
            .arg(host));
    // The next download before the pause is over asks nothing and says why.
    QVERIFY(!download(client));
    // A few milliseconds of the pause have already passed, yet 2 s is expected, so the remaining
    // time must not be cut down to 1.
    QCOMPARE(
        client.errorString(),
        QStringLiteral("сервер %1 просил не присылать запросов ещё 2 с (код 429: слишком много запросов)")
            .arg(host));
    // Still one request: the second download was refused by the client itself, without going to
    // the service.
    QCOMPARE(m_service->requests().size(), 1);
    // Slightly longer than the pause of two seconds. The third download then goes out and is
    // refused by the service again, which makes two requests.
    QTest::qWait(2100);
    QVERIFY(!download(client));
    QCOMPARE(m_service->requests().size(), 2);
}

void TestServiceClient::proxyCredentialsSaved()
{
    startProxy();
    DialogAnswer dialog;
    // One reply for two downloads: if the second one asked again, no reply would be left and it
    // would fail as cancelled.
    dialog.answers = {{"Иван", "pa:ss", true, true}};
    ServiceClient client(dialog.prompt());
    QVERIFY(download(client));
    QVERIFY(fileContent().contains("<ValCurs Date=\"06.03.2007\""));
    QVERIFY(download(client));
    // The single entry shows that there was one dialog, and that its user field started empty.
    QCOMPARE(dialog.shownUsers, QStringList{QString()});
    QCOMPARE(client.ProxyUser, QStringLiteral("Иван"));
}

void TestServiceClient::proxyCredentialsNotSaved()
{
    startProxy();
    DialogAnswer dialog;
    // Two equal replies with saving off, because the client must forget the login after a download
    // and ask again for the next.
    dialog.answers = {{"Иван", "pa:ss", false, true}, {"Иван", "pa:ss", false, true}};
    ServiceClient client(dialog.prompt());
    QVERIFY(download(client));
    // Checked between the downloads, when the login has just been used successfully and must
    // already be gone.
    QVERIFY(client.ProxyUser.isEmpty() && client.ProxyPassword.isEmpty());
    QVERIFY(download(client));
    QCOMPARE(dialog.shownUsers, (QStringList{QString(), QString()}));
    QVERIFY(dialog.answers.isEmpty());
}

void TestServiceClient::proxyAsksAgainAfterWrongPassword()
{
    startProxy();
    DialogAnswer dialog;
    // The proxy refuses the first login, and the client has to ask a second time within the same
    // download.
    dialog.answers = {{"Иван", "wrong", true, true}, {"Иван", "pa:ss", true, true}};
    ServiceClient client(dialog.prompt());
    QVERIFY(download(client));
    // The second dialog shows what the first one accepted.
    QCOMPARE(dialog.shownUsers, (QStringList{QString(), "Иван"}));
    // The refused password is offered again too, so the user can correct it instead of typing it
    // anew.
    QCOMPARE(dialog.shownPasswords, (QStringList{QString(), "wrong"}));
}

void TestServiceClient::proxyDialogCancelled()
{
    startProxy();
    DialogAnswer dialog;
    // The last value presses cancel, so the text in the fields does not matter.
    dialog.answers = {{QString(), QString(), true, false}};
    // The hourglass the main window shows while a download waits.
    ServiceClient client(dialog.prompt(), [] { return std::make_shared<BusyCursor>(); });
    const LookupResult result = client.DownloadFile(ServicePaths::daily(QDate(2007, 3, 6)), m_file);
    // A cancelled dialog is its own outcome, which download() would not tell apart from a failure.
    QVERIFY(result.isCancelled());
    QCOMPARE(result.message(), QStringLiteral("Невозможно установить соединение."));
    QCOMPARE(fileContent(), earlierContent);
    // A null override cursor means that the busy cursor was released on the cancelled path as
    // well.
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestServiceClient::proxyTunnelToHttps()
{
    // The built-in address is https: the proxy asks for credentials before it opens the tunnel.
    RatesService secure(m_certificate->serviceArguments());
    // Two services take part: this one holds the document and speaks https, while the one below is
    // the proxy in front of it.
    QVERIFY(secure.isRunning());
    // The host in the address does not exist, so the proxy is told to lead its tunnel to the
    // secure service instead.
    m_service = std::make_unique<RatesService>(
        QStringList{"--mode", "proxy", "--proxy-user", "Иван", "--proxy-password", "pa:ss", "--tunnel-to",
                    QStringLiteral("127.0.0.1:%1").arg(secure.port())});
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", "https://rates.invalid");
    qputenv("https_proxy", m_service->url().toLatin1());
    qputenv(HttpClient::CaBundleVariable, m_certificate->caBundle().toLocal8Bit());
    DialogAnswer dialog;
    dialog.answers = {{"Иван", "pa:ss", true, true}};
    ServiceClient client(dialog.prompt());
    const bool downloaded = download(client);
    // Cleared before the first check that could leave the function, since cleanup() does not
    // remove this variable.
    qunsetenv("https_proxy");
    QVERIFY2(downloaded, qPrintable(client.errorString()));
    QCOMPARE(dialog.shownUsers, QStringList{QString()});
    QVERIFY(fileContent().contains("<ValCurs Date=\"06.03.2007\""));
    // Recorded by the secure service itself, so the request did pass through the tunnel, and did
    // so once.
    QCOMPARE(secure.requests(), QStringList{"/scripts/XML_daily.asp?date_req=06/03/2007"});
}

void TestServiceClient::unwritableFileIsAnError()
{
    m_service = std::make_unique<RatesService>();
    QVERIFY(m_service->isRunning());
    qputenv("KOVRIDA_RATES_URL", m_service->url().toLatin1());
    ServiceClient client({});
    // The folder is missing, so the file cannot be created although the service answers normally.
    const QString fileName = m_dir.filePath(QStringLiteral("missing/TMP.txt"));
    const LookupResult result = client.DownloadFile(ServicePaths::daily(QDate(2007, 3, 6)), fileName);
    // A local failure is neither success nor cancellation, so callers can report it as an error.
    QVERIFY(!result.isOk() && !result.isCancelled());
    // In the user's words, not the system's English.
    QCOMPARE(result.message(),
             QStringLiteral("Не удалось записать файл «%1»: нет такого файла или папки").arg(fileName));
}

// Needs a full QApplication, because the proxy tests open a real dialog.
QTEST_MAIN(TestServiceClient)
#include "tst_serviceclient.moc"
