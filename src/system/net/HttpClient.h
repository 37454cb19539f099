#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>

struct CurlApi;

// A blocking HTTP client in the manner of the Windows Internet functions: GET only, the system
// proxy from the environment (http_proxy, https_proxy, no_proxy), proxy credentials on request,
// redirects followed within the host asked and never from https down to http, compressed
// answers asked for and decoded, the server's certificate checked against the system's
// authorities, and limits of time and size so that a dead, slow or endless server ends the call
// instead of freezing the program or filling its memory and disk.
// One object is one connection: requests sent again after a change of credentials reuse it.
// A request may run in another thread than the one that made the object; cancel() and
// bytesReceived() may be called from any thread while it runs.
class HttpClient
{
public:
    // Receives the body of a 200 answer piece by piece; returns false to abort the transfer.
    using BodyWriter = std::function<bool(const char* data, qsizetype size)>;

    // Bounds of one request. The connect and no-data limits are WinInet's defaults; the overall
    // deadline ends a server that drips its answer slowly enough to pass the no-data limit; the
    // body size lies far above any real document (a 30-year dynamic series is about 2 MB).
    struct Limits
    {
        std::chrono::seconds connect{60};
        std::chrono::seconds idle{30};
        std::chrono::seconds total{120};
        qint64 maxBodySize = 32 * 1024 * 1024;
    };

    // Why the last request gave no complete answer.
    enum class Failure
    {
        None,
        NoConnection,
        TimedOut,
        Incomplete,
        TooLarge,
        Cancelled,
        UntrustedCertificate, // the server's certificate is not one the system trusts for its name
        SecureChannel,        // no encrypted connection could be agreed with the server
        RedirectRefused,      // the answer sent elsewhere: another host, or down to http
        TooManyRedirects,
        UndecodableBody, // the body's compression could not be decoded
        NoLibrary        // libcurl could not be loaded
    };

    // Names the file of certificate authorities trusted in place of the system's, for tests with
    // a certificate of their own; read from the environment at each request.
    static const char* const CaBundleVariable;

    explicit HttpClient(const QString& userAgent);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setProxyCredentials(const QString& user, const QString& password);
    void setLimits(const Limits& limits) { m_limits = limits; }

    // Sends GET for the URL and returns the final status code, or 0 when no complete answer came
    // (no connection, an untrusted certificate, a refused redirect, a time limit, a body cut
    // short or larger than the limit, the writer refused, the client cancelled). Only the body of
    // an answer with status 200 reaches the writer, decoded, and never more of it than the size
    // limit.
    int get(const QString& url, const BodyWriter& writeBody);

    // Why the last get() returned 0; None after one that brought an answer.
    Failure failure() const { return m_failure; }
    // The address ("192.0.2.1:3128") of the server the last get() reached, which is the proxy
    // when one is used; empty when it reached none.
    QString peerAddress() const { return m_peerAddress; }
    // Where a refused redirect pointed.
    QString redirectTarget() const { return m_redirectTarget; }
    // The wait the server asked for in a Retry-After header of the last answer; zero without one.
    std::chrono::seconds retryAfter() const { return m_retryAfter; }

    // Ends the request under way at once and fails every later one of this object.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Bytes of the answer received so far by the request under way (or the last one).
    qint64 bytesReceived() const { return m_received; }

private:
    static Failure failureOf(int result);
    // One request of get(), without following a redirect: a CURLcode.
    int perform(const QByteArray& target, const BodyWriter& writeBody);

    const CurlApi* m_api;
    void* m_curl = nullptr;
    void* m_multi = nullptr;
    QByteArray m_userAgent;
    QByteArray m_proxyUser;
    QByteArray m_proxyPassword;
    Limits m_limits;
    std::atomic<bool> m_cancelled{false};
    std::atomic<qint64> m_received{0};
    Failure m_failure = Failure::None;
    QString m_peerAddress;
    QString m_redirectTarget;
    std::chrono::seconds m_retryAfter{0};
};
