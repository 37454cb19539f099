/*
 * Exercises the credential store against a desktop keyring: logins written by one store are read
 * back by later ones, and failing calls are told apart by their error texts. The keyring helper is
 * made once and shared. Its availability decides which tests run: with a keyring the last test is
 * skipped, without one the other four are. Entries live in the keyring, not in the store objects,
 * so they pass from one test to the next. The tests after the first rely on it having removed
 * "proxy" again.
 */
#include "TestKeyring.h"
#include "system/net/CredentialStore.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

const QString Service = QStringLiteral("KovridaTest");

// The && stops at an empty optional before it is dereferenced, so no login matches nothing.
// QString's == treats a null and an empty string as equal, so a login without a password may come
// back with either.
bool sameLogin(const std::optional<CredentialStore::Login>& login, const CredentialStore::Login& expected)
{
    return login && login->user == expected.user && login->password == expected.password;
}

} // namespace

// The keyring runs on a private session bus in one run of this test and is missing in the other.
class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loginOutlivesTheStore();
    void foreignEntryIsAnError();
    void silentKeyringIsGivenUp();
    void waitIsTheDownloadsWait();
    void withoutKeyringEveryCallFails();

private:
    std::unique_ptr<TestKeyring> m_keyring;
};

void TestCredentialStore::initTestCase()
{
    // Being ready is required in both runs, since Qt Test runs no other slot once initTestCase has
    // failed. A keyring that is merely unavailable must pass here, or withoutKeyringEveryCallFails
    // would not be reached.
    m_keyring = std::make_unique<TestKeyring>();
    QVERIFY2(m_keyring->isReady(), qPrintable(m_keyring->errorString()));
}

void TestCredentialStore::loginOutlivesTheStore()
{
    if (!m_keyring->isAvailable())
        QSKIP("no keyring in this run");
    // The colon, quotes, line break and braces would upset a format that joins the two parts
    // without escaping, and the Cyrillic name shows that more than ASCII survives.
    const CredentialStore::Login first{QStringLiteral("Иван"), QStringLiteral("pa:ss \"1\"\n{}")};
    // A user without a password is still a login and must not come back as an absent entry.
    const CredentialStore::Login second{QStringLiteral("Пётр"), QString()};
    {
        CredentialStore store(Service);
        QVERIFY2(store.write(QStringLiteral("proxy"), first), qPrintable(store.errorString()));
    }
    // Each store stands for a run of the program.
    CredentialStore store(Service);
    std::optional<CredentialStore::Login> login;
    QVERIFY2(store.read(QStringLiteral("proxy"), login), qPrintable(store.errorString()));
    QVERIFY(sameLogin(login, first));
    // The same key under another service name finds nothing. That is a successful read: it returns
    // true and empties login, which still held the first one. False is kept for errors.
    QVERIFY(CredentialStore(QStringLiteral("KovridaOther")).read(QStringLiteral("proxy"), login));
    QVERIFY(!login);

    // Writes over the existing entry without removing it first.
    QVERIFY(store.write(QStringLiteral("proxy"), second));
    QVERIFY(CredentialStore(Service).read(QStringLiteral("proxy"), login));
    QVERIFY(sameLogin(login, second));

    QVERIFY(store.remove(QStringLiteral("proxy")));
    QVERIFY(CredentialStore(Service).read(QStringLiteral("proxy"), login));
    QVERIFY(!login);
    // Removing an entry that is already gone counts as success.
    QVERIFY2(store.remove(QStringLiteral("proxy")), qPrintable(store.errorString()));
}

void TestCredentialStore::foreignEntryIsAnError()
{
    if (!m_keyring->isAvailable())
        QSKIP("no keyring in this run");
    // Another program's text under our name is no login: it is reported, not half-read.
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setKey(QStringLiteral("foreign"));
    job->setTextData(QStringLiteral("secret"));
    QSignalSpy finished(job, &QKeychain::Job::finished);
    // The job only starts here and finishes from the event loop, which wait() runs. QtKeychain
    // jobs delete themselves after finishing by default, so nothing here frees it.
    job->start();
    QVERIFY(finished.wait(20000));

    CredentialStore store(Service);
    std::optional<CredentialStore::Login> login;
    QVERIFY(!store.read(QStringLiteral("foreign"), login));
    QVERIFY(!login);
    QVERIFY(store.errorString().contains(QStringLiteral("«foreign»")));
    // Removing needs no understanding of the text, so it works where read fails, and it leaves the
    // shared keyring as it was.
    QVERIFY(store.remove(QStringLiteral("foreign")));
}

void TestCredentialStore::silentKeyringIsGivenUp()
{
    if (!m_keyring->isAvailable())
        QSKIP("no keyring in this run");
    CredentialStore store(Service);
    // Keeps the test short, and the same second appears in the expected message.
    store.setTimeout(std::chrono::seconds(1));
    const QString silent = QStringLiteral("хранилище паролей рабочего стола не ответило за 1 с");
    std::optional<CredentialStore::Login> login;
    m_keyring->setPaused(true);
    // The result is kept and checked only after the pause is lifted: a failed check returns from
    // the slot at once and would leave the keyring paused for the tests that follow.
    const bool read = store.read(QStringLiteral("proxy"), login);
    m_keyring->setPaused(false);
    QVERIFY(!read);
    QCOMPARE(store.errorString(), silent);

    // The store does not wait again, though the keyring answers by now; a new one asks it.
    QVERIFY(!store.write(QStringLiteral("proxy"), {QStringLiteral("Иван"), QStringLiteral("pa:ss")}));
    QCOMPARE(store.errorString(), silent);
    CredentialStore next(Service);
    QVERIFY2(next.read(QStringLiteral("proxy"), login), qPrintable(next.errorString()));
    QVERIFY(!login);
}

void TestCredentialStore::waitIsTheDownloadsWait()
{
    if (!m_keyring->isAvailable())
        QSKIP("no keyring in this run");
    // Declared before the store, so that it outlives the store it is handed to.
    DownloadWait wait;
    CredentialStore store(Service);
    store.setWait(wait);
    QSignalSpy waiting(&wait, &DownloadWait::waiting);
    QSignalSpy finished(&wait, &DownloadWait::finished);
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // About 50 ticks fit into the 500 ms before the cancel. A read that blocked the event loop
    // would give next to none, and the bound of 20 leaves room for a slow machine.
    ticker.start(10);
    std::optional<CredentialStore::Login> login;
    m_keyring->setPaused(true);
    QElapsedTimer sinceCancel;
    // Fires inside read(), from the event loop that read() keeps running. The clock starts just
    // before the cancel, so cancelMs covers only the time read() takes to return after it.
    QTimer::singleShot(500, [&] {
        sinceCancel.start();
        wait.cancel();
    });
    const bool read = store.read(QStringLiteral("proxy"), login);
    const qint64 cancelMs = sinceCancel.elapsed();
    m_keyring->setPaused(false);
    QVERIFY(!read);
    QVERIFY(store.wasCancelled());
    QCOMPARE(store.errorString(), QStringLiteral("ожидание хранилища паролей рабочего стола отменено"));
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting.first().first().toString(), QStringLiteral("Ожидание хранилища паролей рабочего стола"));
    QCOMPARE(finished.size(), 1);
    // The event loop went on while the keyring kept silent, and the cancel ended the wait at once.
    QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
    QCOMPARE_LT(cancelMs, 1000);

    // A cancel is not a silent keyring: the same store asks it again, and it answers now.
    QVERIFY2(store.read(QStringLiteral("proxy"), login), qPrintable(store.errorString()));
    // The flag speaks of the latest call, so a successful read clears it.
    QVERIFY(!store.wasCancelled());
}

void TestCredentialStore::withoutKeyringEveryCallFails()
{
    if (m_keyring->isAvailable())
        QSKIP("a keyring runs in this run");
    CredentialStore store(Service);
    // Filled beforehand, so that the check below proves that a failed read empties the login
    // instead of leaving the old one.
    std::optional<CredentialStore::Login> login =
        CredentialStore::Login{QStringLiteral("old"), QStringLiteral("old")};
    QVERIFY(!store.read(QStringLiteral("proxy"), login));
    QVERIFY(!login);
    // The keyring library's own reason follows ours; no wait ran out.
    const QString unavailable = QStringLiteral("хранилище паролей рабочего стола недоступно: ");
    // The size is compared as well, because the prefix alone would pass with no reason after it.
    QVERIFY2(store.errorString().startsWith(unavailable) && store.errorString().size() > unavailable.size(),
             qPrintable(store.errorString()));
    QVERIFY(!store.write(QStringLiteral("proxy"), {QStringLiteral("Иван"), QStringLiteral("pa:ss")}));
    QVERIFY(store.errorString().startsWith(unavailable));
    QVERIFY(!store.remove(QStringLiteral("proxy")));
    QVERIFY(store.errorString().startsWith(unavailable));
}

QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"
