#include "system/net/HttpClient.h"

#include <QUrl>
#include <curl/curl.h>

const char* const HttpClient::CaBundleVariable = "KOVRIDA_TEST_CA_BUNDLE";

namespace {

constexpr int MaxRedirects = 10;

struct Transfer
{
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
    if (received > transfer->maxBodySize)
        return 0;
    long status = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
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
    if (!secure && (!plain || from.scheme() == QLatin1String("https")))
        return false;
    return to.host().compare(from.host(), Qt::CaseInsensitive) == 0;
}

struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

} // namespace

HttpClient::HttpClient(const QString& userAgent) : m_userAgent(userAgent.toUtf8())
{
    static CurlGlobal global;
    m_curl = curl_easy_init();
    m_multi = curl_multi_init();
}

HttpClient::~HttpClient()
{
    curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

void HttpClient::cancel()
{
    m_cancelled = true;
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM*>(m_multi));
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
        return Failure::NoConnection;
    }
}

int HttpClient::get(const QString& url, const BodyWriter& writeBody)
{
    m_failure = m_cancelled ? Failure::Cancelled : Failure::NoConnection;
    m_peerAddress.clear();
    m_redirectTarget.clear();
    m_retryAfter = std::chrono::seconds(0);
    if (!m_curl || !m_multi || m_cancelled)
        return 0;
    auto* curl = static_cast<CURL*>(m_curl);
    QUrl current(url);
    for (int redirects = 0;; ++redirects) {
        const int result = perform(current.toEncoded(), writeBody);
        if (m_cancelled) {
            m_failure = Failure::Cancelled;
            return 0;
        }
        long status = 0;
        // A proxy that wants credentials before it opens a tunnel to an https host answers the
        // tunnel's request, not ours: its 407 is the answer all the same.
        if (result != CURLE_OK && curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &status) == CURLE_OK &&
            status == 407) {
            m_failure = Failure::None;
            return static_cast<int>(status);
        }
        m_failure = failureOf(result);
        if (result != CURLE_OK)
            return 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t retryAfter = 0;
        if (curl_easy_getinfo(curl, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0)
            m_retryAfter = std::chrono::seconds(retryAfter);
        const char* location = nullptr;
        if (!isRedirect(status) || curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
            !location)
            return static_cast<int>(status);
        // curl gives the target made absolute against the URL asked.
        const QUrl next = QUrl::fromEncoded(QByteArray(location));
        if (!next.isValid() || !redirectAllowed(current, next)) {
            m_failure = Failure::RedirectRefused;
            m_redirectTarget = next.toDisplayString();
            return 0;
        }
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
    Transfer transfer{curl, &writeBody, m_limits.maxBodySize, &m_received};

    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, m_userAgent.constData());
    // Redirects are followed by get(), which checks where each one leads.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Every encoding this libcurl decodes is offered; an answer compressed unasked is decoded too.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = qgetenv(CaBundleVariable);
    if (!caBundle.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caBundle.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_limits.connect.count()));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(m_limits.idle.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(m_limits.total.count()));
    // An announced length above the limit fails before the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBodySize));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (m_proxyUser.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, nullptr);
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, m_proxyUser.constData());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, m_proxyPassword.constData());
    }

    // Driven through the multi interface, so that cancel() can wake the wait for data at once.
    if (curl_multi_add_handle(multi, curl) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_FAILED_INIT;
    int running = 1;
    while (!m_cancelled) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running == 0) {
            int queued = 0;
            while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                    result = message->data.result;
            }
            break;
        }
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
            break;
    }
    curl_multi_remove_handle(multi, curl);
    const char* peerIp = nullptr;
    long peerPort = 0;
    m_peerAddress.clear();
    if (curl_easy_getinfo(curl, CURLINFO_PRIMARY_IP, &peerIp) == CURLE_OK && peerIp && *peerIp &&
        curl_easy_getinfo(curl, CURLINFO_PRIMARY_PORT, &peerPort) == CURLE_OK) {
        const QString ip = QString::fromLatin1(peerIp);
        m_peerAddress = (ip.contains(u':') ? u'[' + ip + u']' : ip) + u':' + QString::number(peerPort);
    }
    return result;
}
