/*
 * Keeps logins as small JSON texts in the keyring, reached through a function resolved from the
 * program's keyring library. Each read, write or removal passes through ready(), runJob() and
 * accept() in that order: the first resets the error state, the second starts the job and waits
 * for its callback, the third turns the result into true or an error text. A timeout sets
 * m_unresponsive, which nothing here clears, so this store then refuses every later call.
 */
#include "system/net/CredentialStore.h"

#include "system/library/ProgramLibrary.h"
#include "system/net/KeyringJob.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
// The keyring library's error codes only: its jobs run in the program's keyring library.
#include <qt6keychain/keychain.h>

// What a keyring job reported when it ended, and how the wait for it ended.
struct CredentialStore::JobResult
{
    // This default stays in place when the library is unreachable, so accept() has to look at
    // `unreachable` before it reads the outcome.
    DownloadWait::Outcome outcome = DownloadWait::Outcome::Cancelled;
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString text;
    QString unreachable; // why the program's keyring library could not be used
};

namespace {

ProgramLibrary& keyringLibrary()
{
    // All stores share this one object, so the library is looked for once per process, and a
    // failed load holds for all of them.
    static ProgramLibrary library(QStringLiteral(KOVRIDA_KEYRING_LIBRARY));
    return library;
}

QString encode(const CredentialStore::Login& login)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"user", login.user}, {"password", login.password}})
                                 .toJson(QJsonDocument::Compact));
}

QString waitText(std::chrono::milliseconds timeout)
{
    // The cast drops fractions of a second: 60000 ms reads as 60, 1500 ms as 1.
    return QStringLiteral("хранилище паролей рабочего стола не ответило за %1 с")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
}

// The keyring library's own texts are English: its error code says what happened.
QString errorText(QKeychain::Error error)
{
    // A code outside the listed ones can arrive, since the job reports a plain int; it falls
    // through to the general text below.
    switch (error) {
    case QKeychain::NoBackendAvailable:
        return QStringLiteral("служба хранилища не запущена");
    case QKeychain::AccessDeniedByUser:
        return QStringLiteral("пользователь не дал доступа к нему");
    case QKeychain::AccessDenied:
        return QStringLiteral("доступ к нему запрещён");
    case QKeychain::CouldNotDeleteEntry:
        return QStringLiteral("запись не удалилась");
    case QKeychain::NotImplemented:
        return QStringLiteral("в этой системе оно не поддерживается");
    case QKeychain::NoError:
    case QKeychain::EntryNotFound:
    case QKeychain::OtherError:
        break;
    }
    return QStringLiteral("оно сообщило об ошибке");
}

} // namespace

CredentialStore::CredentialStore(const QString& service) : m_service(service), m_wait(&m_ownWait)
{
}

CredentialStore::~CredentialStore() = default;

void CredentialStore::setWait(DownloadWait& wait)
{
    // Only the address is kept, so the given wait has to outlive every later call on this store.
    m_wait = &wait;
}

CredentialStore::JobResult CredentialStore::runJob(int operation, const QString& key, const QString& data)
{
    // Shared with the callback, which may run after a timeout or cancel has already ended this
    // function; a reference to a local would dangle then.
    auto result = std::make_shared<JobResult>();
    const auto start = reinterpret_cast<KeyringJobEntry>(keyringLibrary().resolve(KeyringJobEntryName));
    if (!start) {
        result->finished = true;
        result->unreachable = keyringLibrary().errorString();
        return *result;
    }
    start(KeyringOperation(operation), m_service, key, data, [result](int error, const QString& text) {
        result->finished = true;
        result->error = QKeychain::Error(error);
        result->text = text;
    });
    // A timeout or cancel ends only the wait: nothing here stops the job that was started, so a
    // failed write() does not prove that the entry is unchanged.
    result->outcome = m_wait->waitFor(
        QStringLiteral("Ожидание хранилища паролей рабочего стола"), [result] { return result->finished; },
        m_timeout);
    return *result;
}

bool CredentialStore::read(const QString& key, std::optional<Login>& login)
{
    login.reset();
    if (!ready())
        return false;
    const JobResult result = runJob(int(KeyringOperation::Read), key);
    if (!accept(result, QKeychain::EntryNotFound))
        return false;
    // True with an empty `login` tells the caller that nothing is kept, as opposed to a keyring
    // that failed.
    if (result.error == QKeychain::EntryNotFound)
        return true;
    const QJsonObject entry = QJsonDocument::fromJson(result.text.toUtf8()).object();
    const QJsonValue user = entry.value(QLatin1String("user"));
    const QJsonValue password = entry.value(QLatin1String("password"));
    // Text that is not JSON gives an empty object and ends here too, as its fields are undefined.
    // Empty strings pass.
    if (!user.isString() || !password.isString()) {
        m_errorString =
            QStringLiteral("запись «%1» в хранилище паролей не в том виде, в каком её сохраняет программа")
                .arg(key);
        return false;
    }
    login = Login{user.toString(), password.toString()};
    return true;
}

bool CredentialStore::write(const QString& key, const Login& login)
{
    if (!ready())
        return false;
    return accept(runJob(int(KeyringOperation::Write), key, encode(login)), QKeychain::NoError);
}

bool CredentialStore::remove(const QString& key)
{
    if (!ready())
        return false;
    // A missing entry counts as success, so removing the same key twice is fine.
    return accept(runJob(int(KeyringOperation::Remove), key), QKeychain::EntryNotFound);
}

bool CredentialStore::ready()
{
    m_cancelled = false;
    m_errorString = m_unresponsive ? waitText(m_timeout) : QString();
    return !m_unresponsive;
}

bool CredentialStore::accept(const JobResult& result, int alsoFine)
{
    if (!result.unreachable.isEmpty()) {
        m_errorString =
            QStringLiteral("хранилище паролей рабочего стола недоступно: %1").arg(result.unreachable);
        return false;
    }
    // `finished` must be tested along with the error: a job that never answered still has the
    // initial NoError and would pass for a success.
    if (result.finished && (result.error == QKeychain::NoError || result.error == alsoFine))
        return true;
    m_cancelled = result.outcome == DownloadWait::Outcome::Cancelled;
    if (m_cancelled) {
        // The user stopped the wait; the keyring may well answer the next time.
        m_errorString = QStringLiteral("ожидание хранилища паролей рабочего стола отменено");
    } else if (!result.finished) {
        // Only a timeout gets here, because waitFor() reports Ended only once `finished` is set
        // and a cancel was handled above.
        m_unresponsive = true;
        m_errorString = waitText(m_timeout);
    } else {
        m_errorString =
            QStringLiteral("хранилище паролей рабочего стола недоступно: %1").arg(errorText(result.error));
    }
    return false;
}
