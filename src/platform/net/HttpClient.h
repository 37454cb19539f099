#pragma once

#include <QString>

#include <chrono>
#include <functional>

// A blocking HTTP client in the manner of the Windows Internet functions: GET only, the system
// proxy from the environment (http_proxy, no_proxy), proxy credentials on request, redirects
// followed, and time limits so that a dead server ends the call instead of freezing the program.
// One object is one connection: requests sent again after a change of credentials reuse it.
class HttpClient
{
public:
    // Receives the body of a 200 answer piece by piece; returns false to abort the transfer.
    using BodyWriter = std::function<bool(const char* data, qsizetype size)>;

    explicit HttpClient(const QString& userAgent);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setProxyCredentials(const QString& user, const QString& password);
    // Limits for opening the connection and for a pause without data (WinInet: 60 s and 30 s).
    void setTimeouts(std::chrono::seconds connect, std::chrono::seconds idle);

    // Sends GET for the URL and returns the final status code, or 0 when no complete answer came
    // (no connection, a time limit, a body cut short, the writer refused). Only the body of an
    // answer with status 200 reaches the writer.
    int get(const QString& url, const BodyWriter& writeBody);

private:
    void* m_curl = nullptr;
    QByteArray m_userAgent;
    QByteArray m_proxyUser;
    QByteArray m_proxyPassword;
    std::chrono::seconds m_connectTimeout{60};
    std::chrono::seconds m_idleTimeout{30};
};
