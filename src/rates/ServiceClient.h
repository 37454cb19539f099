#pragma once

#include "rates/LookupResult.h"
#include "system/net/DownloadWait.h"
#include "system/net/HttpClient.h"

#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <memory>

class CredentialStore;

// Fetches documents of the rates service into local files, asking for proxy credentials when
// the network demands them. The credentials accepted with "save" ticked are kept in memory for
// the later downloads of the run and, given a credential store, in the desktop's keyring for
// later runs; never in a file of ours. Every download is waited for through one DownloadWait, so
// the windows stay alive and the user can cancel it.
class ServiceClient
{
public:
    // What the credentials dialog returns when the user accepts it.
    struct Credentials
    {
        QString user;
        QString password;
        bool save = true;
    };
    // Shows the credentials dialog filled with the given values; false when it is cancelled.
    using CredentialsPrompt = std::function<bool(Credentials& credentials)>;
    // Makes an object that shows the program waiting (the hourglass) for as long as it lives;
    // every download holds one.
    using WaitIndicator = std::function<std::shared_ptr<void>()>;

    static const char* const UserAgent;
    static const char* const ConnectionFailedMessage;

    explicit ServiceClient(CredentialsPrompt prompt, WaitIndicator waitIndicator = {});
    ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // Keeps the credentials accepted with "save" ticked in the keyring, for the proxy that asked,
    // once that proxy has let a request through; tries what it keeps for the proxy at the first
    // challenge of the run before asking. Credentials the proxy refuses are removed from it. Where the
    // keyring cannot be used they last for the run only, and one warning says why.
    void setCredentialStore(std::unique_ptr<CredentialStore> store);

    // Fetches the service path into the local file. Found when the service answered with status
    // 200 and the whole body was written; on any other outcome (a time or size limit included)
    // the file is left as it was. The body goes to disk as it arrives.
    // A cancelled download is one that brought nothing. Cancelled when the credentials dialog
    // is, failed when the file cannot be written.
    LookupResult DownloadFile(const QString& path, const QString& fileName);

    // The wait of every download: what is fetched, its progress, its cancel.
    DownloadWait& transfers() { return m_transfers; }

    // Bounds of every request (see HttpClient::Limits for the defaults); tests set small ones.
    void setLimits(const HttpClient::Limits& limits) { m_limits = limits; }

    // Why the last download failed or brought no data, in words for the user: no connection, an
    // untrusted certificate, a redirect refused, a time or size limit, an HTTP status (403 of
    // the service's protection, 429 with the pause it asks for, which later downloads keep), a
    // web page or the service's error document in place of data, the proxy's password refused
    // or not given, the download or the keyring's wait cancelled. Empty after a download of a
    // readable document.
    QString errorString() const { return m_errorString; }

    QString ProxyUser;
    QString ProxyPassword;

private:
    // Takes the credentials kept in the keyring for the proxy at `proxy` ("192.0.2.1:3128") into
    // ProxyUser and ProxyPassword; the keyring is asked once a run.
    bool useKeptCredentials(const QString& proxy);
    // The proxy refused ProxyUser and ProxyPassword: they leave the keyring if they came from it.
    void forgetRefusedCredentials();
    // The proxy let a request through: credentials waiting to be kept go to the keyring.
    void keepAcceptedCredentials();

    CredentialsPrompt m_prompt;
    WaitIndicator m_waitIndicator;
    HttpClient::Limits m_limits;
    QString m_errorString;
    DownloadWait m_transfers;
    std::unique_ptr<CredentialStore> m_store;
    bool m_storeRead = false;  // the keyring was asked at this run's first challenge
    QString m_keptKey;         // the entry that holds ProxyUser and ProxyPassword, if one does
    QString m_pendingKey;      // the entry they go to once the proxy lets a request through
    QDeadlineTimer m_pause{0}; // no request goes out before it: the service asked for a pause
};
