#include "rates/ServiceClient.h"

#include "rates/ServiceAnswer.h"
#include "rates/ServicePaths.h"
#include "system/net/CredentialStore.h"
#include "system/net/HttpClient.h"
#include "system/wholefile/FileErrorText.h"

#include <QSaveFile>
#include <QUrl>
#include <QtDebug>
#include <algorithm>
#include <utility>

const char* const ServiceClient::UserAgent = "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)";
const char* const ServiceClient::ConnectionFailedMessage = "Невозможно установить соединение.";

namespace {

constexpr int StatusOk = 200;
constexpr int StatusForbidden = 403;
constexpr int StatusProxyAuthenticationRequired = 407;
constexpr int StatusTooManyRequests = 429;
// A server that asks for a longer pause than this gets asked again after it: a run of the
// program is not locked out of the service by one answer.
constexpr std::chrono::seconds LongestPause = std::chrono::hours(1);

// The keyring entry of the credentials for the proxy at `address`: they go back to that proxy
// only, never to another one that happens to ask in a later run.
QString keyringKey(const QString& address)
{
    // An unknown address gives an empty key, which the callers treat as having no entry to read or
    // write.
    return address.isEmpty() ? QString() : QStringLiteral("proxy ") + address;
}

LookupResult fileError(const QSaveFile& file)
{
    return LookupResult::failed(
        QStringLiteral("Не удалось записать файл «%1»: %2").arg(file.fileName(), fileErrorText(file)));
}

QString failureText(const HttpClient& connection, const QString& host, qint64 maxBodySize)
{
    switch (connection.failure()) {
    case HttpClient::Failure::TimedOut:
        return QStringLiteral("сервер %1 не ответил за отведённое время").arg(host);
    case HttpClient::Failure::Incomplete:
        return QStringLiteral("ответ сервера %1 оборвался на полпути").arg(host);
    case HttpClient::Failure::TooLarge:
        return QStringLiteral("ответ сервера %1 больше %2 МБ, документ курсов не бывает так велик")
            .arg(host)
            .arg(maxBodySize / (1024 * 1024));
    case HttpClient::Failure::UntrustedCertificate:
        return QStringLiteral("сертификат сервера %1 не заслуживает доверия, ответ не принят").arg(host);
    case HttpClient::Failure::SecureChannel:
        return QStringLiteral("с сервером %1 не удалось установить защищённое соединение").arg(host);
    case HttpClient::Failure::RedirectRefused:
        return QStringLiteral("сервер %1 перенаправил запрос на «%2»; по перенаправлению на другой сервер "
                              "или без шифрования программа не идёт")
            .arg(host, connection.redirectTarget());
    case HttpClient::Failure::TooManyRedirects:
        return QStringLiteral("сервер %1 перенаправляет запрос без конца").arg(host);
    case HttpClient::Failure::UndecodableBody:
        return QStringLiteral("сжатый ответ сервера %1 не распаковывается").arg(host);
    case HttpClient::Failure::Cancelled:
    case HttpClient::Failure::None: // the wait refused the request: the operation was cancelled
        return QStringLiteral("загрузка отменена");
    case HttpClient::Failure::NoLibrary:
        return QStringLiteral(
            "не удалось загрузить библиотеку libcurl, через которую программа получает курсы");
    case HttpClient::Failure::NoConnection:
        break;
    }
    return QStringLiteral("нет ответа от сервера %1: нет соединения").arg(host);
}

QString statusText(int status, const QString& host)
{
    switch (status) {
    case StatusForbidden:
        return QStringLiteral("сервер %1 отказал в доступе (код 403): запрос остановила защита сервиса")
            .arg(host);
    case StatusTooManyRequests:
        return QStringLiteral("сервер %1 отказал: слишком много запросов (код 429)").arg(host);
    default:
        return QStringLiteral("сервер %1 ответил кодом %2").arg(host).arg(status);
    }
}

QString pauseText(const QString& host, std::chrono::milliseconds left)
{
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
    return QStringLiteral("сервер %1 просил не присылать запросов ещё %2 с (код 429: слишком много запросов)")
        .arg(host)
        .arg(std::max<qint64>(seconds, 1));
}

} // namespace

ServiceClient::ServiceClient(CredentialsPrompt prompt, WaitIndicator waitIndicator)
    : m_prompt(std::move(prompt)), m_waitIndicator(std::move(waitIndicator))
{
}

// Defined here because the header only forward-declares CredentialStore, and unique_ptr needs the
// complete type to delete it.
ServiceClient::~ServiceClient() = default;

void ServiceClient::setCredentialStore(std::unique_ptr<CredentialStore> store)
{
    m_store = std::move(store);
    if (m_store)
        m_store->setWait(m_transfers);
    m_storeRead = false;
    m_keptKey.clear();
    m_pendingKey.clear();
}

bool ServiceClient::useKeptCredentials(const QString& proxy)
{
    const QString key = keyringKey(proxy);
    if (!m_store || m_storeRead || key.isEmpty())
        return false;
    m_storeRead = true;
    std::optional<CredentialStore::Login> kept;
    if (!m_store->read(key, kept)) {
        // A wait the user cancelled ends the download; the keyring is asked again next time.
        if (m_store->wasCancelled()) {
            m_storeRead = false;
            return false;
        }
        qWarning().noquote() << QStringLiteral("Пароль прокси-сервера не прочитан из хранилища паролей: %1")
                                    .arg(m_store->errorString());
        return false;
    }
    if (!kept || kept->user.isEmpty())
        return false;
    ProxyUser = kept->user;
    ProxyPassword = kept->password;
    m_keptKey = key;
    return true;
}

void ServiceClient::forgetRefusedCredentials()
{
    // A refused login must not reach the keyring later, so the pending entry is dropped even if
    // nothing was kept.
    m_pendingKey.clear();
    if (m_keptKey.isEmpty())
        return;
    // The exchange clears m_keptKey whatever remove returns, so one refusal leads to one attempt
    // at removal.
    if (!m_store->remove(std::exchange(m_keptKey, QString())))
        qWarning().noquote() << QStringLiteral(
                                    "Отвергнутый пароль прокси-сервера не удалён из хранилища паролей: %1")
                                    .arg(m_store->errorString());
}

void ServiceClient::keepAcceptedCredentials()
{
    // Taking the key out makes this a single attempt: later successful downloads find it empty and
    // do not write the same login again.
    const QString key = std::exchange(m_pendingKey, QString());
    if (key.isEmpty() || ProxyUser.isEmpty())
        return;
    if (m_store->write(key, {ProxyUser, ProxyPassword}))
        m_keptKey = key;
    else
        qWarning().noquote() << QStringLiteral(
                                    "Пароль прокси-сервера сохранён только до выхода из программы: %1")
                                    .arg(m_store->errorString());
}

LookupResult ServiceClient::DownloadFile(const QString& path, const QString& fileName)
{
    const std::shared_ptr<void> waiting = m_waitIndicator ? m_waitIndicator() : nullptr;
    m_errorString.clear();
    HttpClient connection(QString::fromLatin1(UserAgent));
    connection.setLimits(m_limits);
    if (!ProxyUser.isEmpty())
        connection.setProxyCredentials(ProxyUser, ProxyPassword);

    // The body goes to a new file that replaces the old one only once the answer is complete. It
    // is written by the worker thread of the wait while this thread waits for it.
    QSaveFile file(fileName);
    bool fileOpened = false;
    bool writeFailed = false;
    const HttpClient::BodyWriter writeBody = [&](const char* data, qsizetype size) {
        if (!fileOpened) {
            fileOpened = file.open(QIODevice::WriteOnly);
            if (!fileOpened) {
                writeFailed = true;
                return false;
            }
        }
        if (file.write(data, size) != size) {
            writeFailed = true;
            return false;
        }
        return true;
    };

    const QString url = ServicePaths::baseUrl() + path;
    const QString host = QUrl(url).authority();
    if (!m_pause.hasExpired()) {
        m_errorString = pauseText(host, std::chrono::milliseconds(m_pause.remainingTime()));
        return LookupResult::ok(false);
    }
    // The download is one operation: once cancelled, in a request or in the keyring's wait,
    // nothing more of it is asked.
    const DownloadWait::Topic operation(m_transfers, m_transfers.topic());
    int status = m_transfers.get(connection, url, writeBody);
    bool credentialsSent = !ProxyUser.isEmpty();
    if (status == StatusProxyAuthenticationRequired && !credentialsSent &&
        useKeptCredentials(connection.peerAddress())) {
        credentialsSent = true;
        connection.setProxyCredentials(ProxyUser, ProxyPassword);
        status = m_transfers.get(connection, url, writeBody);
    }
    while (status == StatusProxyAuthenticationRequired) {
        if (m_transfers.isCancelled()) {
            m_errorString = failureText(connection, host, m_limits.maxBodySize);
            return LookupResult::ok(false);
        }
        if (credentialsSent)
            forgetRefusedCredentials();
        Credentials credentials{ProxyUser, ProxyPassword, true};
        if (!m_prompt || !m_prompt(credentials)) {
            m_errorString = credentialsSent
                                ? QStringLiteral("прокси-сервер не принял имя пользователя и пароль")
                                : QStringLiteral("прокси-сервер требует пароль, его ввод отменён");
            return LookupResult::cancelled(QString::fromUtf8(ConnectionFailedMessage));
        }
        credentialsSent = true;
        ProxyUser = credentials.user;
        ProxyPassword = credentials.password;
        connection.setProxyCredentials(ProxyUser, ProxyPassword);
        if (!credentials.save) {
            ProxyUser.clear();
            ProxyPassword.clear();
        }
        // The proxy that asked; its address is gone once the request is sent again.
        m_pendingKey = credentials.save && m_store ? keyringKey(connection.peerAddress()) : QString();
        status = m_transfers.get(connection, url, writeBody);
    }
    // Any answer past the proxy shows that it took the credentials; none at all shows nothing.
    if (status != 0)
        keepAcceptedCredentials();
    if (writeFailed)
        return fileError(file);
    if (status != StatusOk) {
        file.cancelWriting();
        m_errorString =
            status == 0 ? failureText(connection, host, m_limits.maxBodySize) : statusText(status, host);
        if (status == StatusTooManyRequests && connection.retryAfter().count() > 0) {
            const std::chrono::seconds pause =
                std::min(connection.retryAfter(), std::chrono::seconds(LongestPause));
            m_pause.setRemainingTime(pause);
            m_errorString +=
                QStringLiteral(", следующий запрос — не раньше чем через %1 с").arg(pause.count());
        }
        return LookupResult::ok(false);
    }
    if (!fileOpened && !file.open(QIODevice::WriteOnly))
        return fileError(file); // an empty body still makes an empty file
    if (!file.commit())
        return fileError(file);
    // The document still goes to its reader, which finds no rate in it; the user learns why.
    m_errorString = serviceAnswerProblem(fileName);
    return LookupResult::ok();
}
