/*
 * Fetches a URL with libcurl and blocks the calling thread until an answer, a failure or cancel().
 * get() runs perform() once for each hop, then reads the status from the easy handle and decides
 * whether a redirect may be followed. perform() sets the options and drives the transfer through
 * the multi handle, while writeCallback() counts the decoded bytes and hands those of a 200 answer
 * to the caller's writer. Both handles live as long as the object, so requests can share a
 * connection.
 */
#include "system/net/HttpClient.h"

#include "system/net/CurlApi.h"

#include <QUrl>

const char* const HttpClient::CaBundleVariable = "KOVRIDA_TEST_CA_BUNDLE";

namespace {

constexpr int MaxRedirects = 10;

// What writeCallback() needs, passed through libcurl's untyped user pointer. The pointers are
// borrowed, and the object lives on the stack of perform(), which does not return while the
// transfer runs.
struct Transfer
{
    const CurlApi* api;
    CURL* curl;
    const HttpClient::BodyWriter* writeBody;
    qint64 maxBodySize;
    std::atomic<qint64>* received;
};

size_t writeCallback(char* data, size_t size, size_t count, void* userData)
{
    auto* transfer = static_cast<Transfer*>(userData);
    const size_t bytes = size * count;
    // An answer without a length may never end, and a compressed one may grow far beyond its
    // length: the decoded body is cut off at the limit, whatever its status.
    const qint64 received = *transfer->received += static_cast<qint64>(bytes);
    // With a limit of 1000 and 900 bytes counted, a piece of 100 passes and one of 101 returns 0.
    // libcurl takes the short count as a write error, which failureOf() turns into TooLarge; a
    // writer that returns false ends the same way.
    if (received > transfer->maxBodySize)
        return 0;
    long status = 0;
    transfer->api->easyGetinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200)
        return bytes; // bodies of other answers are read and dropped
    return (*transfer->writeBody)(data, static_cast<qsizetype>(bytes)) ? bytes : 0;
}

bool isRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A redirect from one URL to the other stays on the host and never leaves https.
bool redirectAllowed(const QUrl& from, const QUrl& to)
{
    const bool secure = to.scheme() == QLatin1String("https");
    const bool plain = to.scheme() == QLatin1String("http");
    // http to https passes, and so does http to http; https to http fails, as does any other
    // scheme such as ftp.
    if (!secure && (!plain || from.scheme() == QLatin1String("https")))
        return false;
    return to.host().compare(from.host(), Qt::CaseInsensitive) == 0;
}

} // namespace

HttpClient::HttpClient(const QString& userAgent) : m_api(CurlApi::instance()), m_userAgent(userAgent.toUtf8())
{
    if (!m_api)
        return;
    m_curl = m_api->easyInit();
    m_multi = m_api->multiInit();
}

HttpClient::~HttpClient()
{
    if (!m_api)
        return;
    m_api->multiCleanup(static_cast<CURLM*>(m_multi));
    m_api->easyCleanup(static_cast<CURL*>(m_curl));
}

void HttpClient::cancel()
{
    // The flag goes first: the loop in perform() tests it after the wake-up and would otherwise
    // wait again. It is never reset.
    m_cancelled = true;
    if (m_multi)
        m_api->multiWakeup(static_cast<CURLM*>(m_multi));
}

void HttpClient::setProxyCredentials(const QString& user, const QString& password)
{
    m_proxyUser = user.toUtf8();
    m_proxyPassword = password.toUtf8();
}

HttpClient::Failure HttpClient::failureOf(int result)
{
    switch (static_cast<CURLcode>(result)) {
    case CURLE_OK:
        return Failure::None;
    case CURLE_OPERATION_TIMEDOUT:
        return Failure::TimedOut;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return Failure::Incomplete;
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_WRITE_ERROR:
        return Failure::TooLarge;
    case CURLE_PEER_FAILED_VERIFICATION:
        return Failure::UntrustedCertificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return Failure::SecureChannel;
    case CURLE_BAD_CONTENT_ENCODING:
        return Failure::UndecodableBody;
    default:
        // Name lookup and connect errors end here, and so does CURLE_FAILED_INIT, which perform()
        // returns when it could not drive the transfer to its end.
        return Failure::NoConnection;
    }
}

int HttpClient::get(const QString& url, const BodyWriter& writeBody)
{
    // Preset for the early return below: with the library loaded but a handle missing, the result
    // is NoConnection.
    m_failure = m_cancelled ? Failure::Cancelled : m_api ? Failure::NoConnection : Failure::NoLibrary;
    m_peerAddress.clear();
    m_redirectTarget.clear();
    m_retryAfter = std::chrono::seconds(0);
    if (!m_curl || !m_multi || m_cancelled)
        return 0;
    auto* curl = static_cast<CURL*>(m_curl);
    QUrl current(url);
    for (int redirects = 0;; ++redirects) {
        const int result = perform(current.toEncoded(), writeBody);
        // Tested before the result, since a cancelled perform() can return CURLE_FAILED_INIT,
        // which would read as NoConnection.
        if (m_cancelled) {
            m_failure = Failure::Cancelled;
            return 0;
        }
        long status = 0;
        // A proxy that wants credentials before it opens a tunnel to an https host answers the
        // tunnel's request, not ours: its 407 is the answer all the same.
        if (result != CURLE_OK && m_api->easyGetinfo(curl, CURLINFO_HTTP_CONNECTCODE, &status) == CURLE_OK &&
            status == 407) {
            // An answer did come, so the caller gets 407 without a failure and can call
            // setProxyCredentials() and then get() again.
            m_failure = Failure::None;
            return static_cast<int>(status);
        }
        m_failure = failureOf(result);
        if (result != CURLE_OK)
            return 0;
        m_api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t retryAfter = 0;
        if (m_api->easyGetinfo(curl, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
            m_retryAfter = std::chrono::seconds(retryAfter);
        const char* location = nullptr;
        if (!isRedirect(status) || m_api->easyGetinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
            !location)
            return static_cast<int>(status);
        // curl gives the target made absolute against the URL asked.
        const QUrl next = QUrl::fromEncoded(QByteArray(location));
        if (!next.isValid() || !redirectAllowed(current, next)) {
            m_failure = Failure::RedirectRefused;
            m_redirectTarget = next.toDisplayString();
            return 0;
        }
        // The first request runs with redirects at 0, so at most ten redirects are followed and
        // eleven requests sent.
        if (redirects == MaxRedirects) {
            m_failure = Failure::TooManyRedirects;
            return 0;
        }
        current = next;
    }
}

int HttpClient::perform(const QByteArray& target, const BodyWriter& writeBody)
{
    auto* curl = static_cast<CURL*>(m_curl);
    auto* multi = static_cast<CURLM*>(m_multi);
    m_received = 0;
    Transfer transfer{m_api, curl, &writeBody, m_limits.maxBodySize, &m_received};

    m_api->easySetopt(curl, CURLOPT_URL, target.constData());
    m_api->easySetopt(curl, CURLOPT_HTTPGET, 1L);
    m_api->easySetopt(curl, CURLOPT_USERAGENT, m_userAgent.constData());
    // Redirects are followed by get(), which checks where each one leads.
    m_api->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    m_api->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Every encoding this libcurl decodes is offered; an answer compressed unasked is decoded too.
    m_api->easySetopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    m_api->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    m_api->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = qgetenv(CaBundleVariable);
    if (!caBundle.isEmpty())
        m_api->easySetopt(curl, CURLOPT_CAINFO, caBundle.constData());
    m_api->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    m_api->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_limits.connect.count()));
    // Ends a transfer that stays below 1 byte per second for the idle time. The time limits apply
    // to one perform(), so each redirect followed starts them anew.
    m_api->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    m_api->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_limits.idle.count()));
    m_api->easySetopt(curl, CURLOPT_TIMEOUT, static_cast<long>(m_limits.total.count()));
    // An announced length above the limit fails before the body is read.
    m_api->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBodySize));
    m_api->easySetopt(curl, CURLOPT_WRITEFUNCTION, writeCallback);
    m_api->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    // The easy handle keeps its options between requests, so credentials set earlier must be taken
    // out explicitly.
    if (m_proxyUser.isEmpty()) {
        m_api->easySetopt(curl, CURLOPT_PROXYUSERNAME, nullptr);
        m_api->easySetopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
    } else {
        m_api->easySetopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        m_api->easySetopt(curl, CURLOPT_PROXYUSERNAME, m_proxyUser.constData());
        m_api->easySetopt(curl, CURLOPT_PROXYPASSWORD, m_proxyPassword.constData());
    }

    // Driven through the multi interface, so that cancel() can wake the wait for data at once.
    if (m_api->multiAddHandle(multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    // Stays so when the loop ends without a finished transfer, on cancel() or an error of the
    // multi interface.
    CURLcode result = CURLE_FAILED_INIT;
    int running = 1;
    while (!m_cancelled) {
        if (m_api->multiPerform(multi, &running) != CURLM_OK)
            break;
        if (running == 0) {
            int queued = 0;
            // The result is copied here because the message is no longer valid after
            // multiRemoveHandle().
            while (const CURLMsg* message = m_api->multiInfoRead(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                    result = message->data.result;
            }
            break;
        }
        // Waits up to 1000 ms for network activity or a wake-up. A wake-up sent just before the
        // wait makes it return at once, so a cancel() between the loop's test and this call is not
        // lost.
        if (m_api->multiPoll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            break;
    }
    // Lets the next perform() add the handle again; the handle's own information can still be read
    // below.
    m_api->multiRemoveHandle(multi, curl);
    const char* peerIp = nullptr;
    long peerPort = 0;
    m_peerAddress.clear();
    if (m_api->easyGetinfo(curl, CURLINFO_PRIMARY_IP, &peerIp) == CURLE_OK && peerIp && *peerIp &&
        m_api->easyGetinfo(curl, CURLINFO_PRIMARY_PORT, &peerPort) == CURLE_OK) {
        const QString ip = QString::fromLatin1(peerIp);
        // An IPv6 address has colons of its own, so brackets set the port apart.
        m_peerAddress = (ip.contains(u':') ? u'[' + ip + u']' : ip) + u':' + QString::number(peerPort);
    }
    return result;
}
