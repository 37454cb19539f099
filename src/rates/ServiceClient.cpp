#include "rates/ServiceClient.h"

#include "platform/net/HttpClient.h"
#include "rates/ServiceAnswer.h"
#include "rates/ServicePaths.h"

#include <QSaveFile>
#include <QUrl>
#include <stdexcept>

const char* const ServiceClient::UserAgent = "Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)";
const char* const ServiceClient::ConnectionFailedMessage = "Невозможно установить соединение.";

namespace {

constexpr int StatusOk = 200;
constexpr int StatusProxyAuthenticationRequired = 407;

[[noreturn]] void throwFileError(const QSaveFile& file)
{
    throw std::runtime_error(QStringLiteral("Не удалось записать файл «%1»: %2")
                                 .arg(file.fileName(), file.errorString())
                                 .toStdString());
}

QString failureText(HttpClient::Failure failure, const QString& host)
{
    switch (failure) {
    case HttpClient::Failure::TimedOut:
        return QStringLiteral("сервер %1 не ответил за отведённое время").arg(host);
    case HttpClient::Failure::Incomplete:
        return QStringLiteral("ответ сервера %1 оборвался на полпути").arg(host);
    case HttpClient::Failure::TooLarge:
        return QStringLiteral("ответ сервера %1 слишком велик для документа курсов").arg(host);
    case HttpClient::Failure::Cancelled:
    case HttpClient::Failure::None: // the wait refused the request: the operation was cancelled
        return QStringLiteral("загрузка отменена");
    case HttpClient::Failure::NoConnection:
        break;
    }
    return QStringLiteral("нет ответа от сервера %1: нет соединения").arg(host);
}

} // namespace

ServiceClient::ServiceClient(CredentialsPrompt prompt, WaitIndicator waitIndicator)
    : m_prompt(std::move(prompt)), m_waitIndicator(std::move(waitIndicator))
{
}

bool ServiceClient::DownloadFile(const QString& path, const QString& fileName)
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
    int status = m_transfers.get(connection, url, writeBody);
    bool credentialsSent = !ProxyUser.isEmpty();
    while (status == StatusProxyAuthenticationRequired) {
        Credentials credentials{ProxyUser, ProxyPassword, true};
        if (!m_prompt || !m_prompt(credentials)) {
            m_errorString = credentialsSent
                                ? QStringLiteral("прокси-сервер не принял имя пользователя и пароль")
                                : QStringLiteral("прокси-сервер требует пароль, его ввод отменён");
            throw std::runtime_error(ConnectionFailedMessage);
        }
        credentialsSent = true;
        ProxyUser = credentials.user;
        ProxyPassword = credentials.password;
        connection.setProxyCredentials(ProxyUser, ProxyPassword);
        if (!credentials.save) {
            ProxyUser.clear();
            ProxyPassword.clear();
        }
        status = m_transfers.get(connection, url, writeBody);
    }
    if (writeFailed)
        throwFileError(file);
    if (status != StatusOk) {
        file.cancelWriting();
        m_errorString = status == 0 ? failureText(connection.failure(), host)
                                    : QStringLiteral("сервер %1 ответил кодом %2").arg(host).arg(status);
        return false;
    }
    if (!fileOpened && !file.open(QIODevice::WriteOnly))
        throwFileError(file); // an empty body still makes an empty file
    if (!file.commit())
        throwFileError(file);
    // The document still goes to its reader, which finds no rate in it; the user learns why.
    m_errorString = serviceAnswerProblem(fileName);
    return true;
}
