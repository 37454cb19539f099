#include "system/net/CredentialStore.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {

// What a keyring job reported when it ended.
struct JobResult
{
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// Starts the job, which deletes itself once it ends, and waits for that end at most `timeout`.
// Painting and timers go on meanwhile; user input waits, so nothing starts another download.
// Not QEventLoop::exec(): a request to quit the program must not end the wait early.
JobResult runJob(QKeychain::Job* job, std::chrono::milliseconds timeout)
{
    auto result = std::make_shared<JobResult>();
    QObject::connect(job, &QKeychain::Job::finished, [result](QKeychain::Job* ended) {
        result->finished = true;
        result->error = ended->error();
        result->errorString = ended->errorString();
        if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(ended))
            result->text = reading->textData();
    });
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&timedOut] { timedOut = true; });
    deadline.start(timeout);
    job->setAutoDelete(true);
    // Without a keyring the job fails; it never falls back to a settings file in the clear.
    job->setInsecureFallback(false);
    job->start();
    QEventLoop loop;
    while (!result->finished && !timedOut)
        loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    return *result;
}

QString encode(const CredentialStore::Login& login)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"user", login.user}, {"password", login.password}})
                                 .toJson(QJsonDocument::Compact));
}

QString waitText(std::chrono::milliseconds timeout)
{
    return QStringLiteral("хранилище паролей рабочего стола не ответило за %1 с")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(timeout).count());
}

} // namespace

CredentialStore::CredentialStore(const QString& service) : m_service(service)
{
}

bool CredentialStore::read(const QString& key, std::optional<Login>& login)
{
    login.reset();
    if (!ready())
        return false;
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const JobResult result = runJob(job, m_timeout);
    if (!accept(result.finished, result.error, result.errorString, QKeychain::EntryNotFound))
        return false;
    if (result.error == QKeychain::EntryNotFound)
        return true;
    const QJsonObject entry = QJsonDocument::fromJson(result.text.toUtf8()).object();
    const QJsonValue user = entry.value(QLatin1String("user"));
    const QJsonValue password = entry.value(QLatin1String("password"));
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
    auto* job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(encode(login));
    const JobResult result = runJob(job, m_timeout);
    return accept(result.finished, result.error, result.errorString, QKeychain::NoError);
}

bool CredentialStore::remove(const QString& key)
{
    if (!ready())
        return false;
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const JobResult result = runJob(job, m_timeout);
    return accept(result.finished, result.error, result.errorString, QKeychain::EntryNotFound);
}

bool CredentialStore::ready()
{
    m_errorString = m_unresponsive ? waitText(m_timeout) : QString();
    return !m_unresponsive;
}

bool CredentialStore::accept(bool finished, int error, const QString& errorString, int alsoFine)
{
    if (!finished) {
        m_unresponsive = true;
        m_errorString = waitText(m_timeout);
        return false;
    }
    if (error == QKeychain::NoError || error == alsoFine)
        return true;
    m_errorString = QStringLiteral("хранилище паролей рабочего стола недоступно: %1").arg(errorString);
    return false;
}
