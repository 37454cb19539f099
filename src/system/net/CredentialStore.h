#pragma once

#include "system/net/DownloadWait.h"

#include <QString>
#include <chrono>
#include <optional>

// Keeps a user name and password in the desktop's keyring (the Secret Service, or KWallet on
// Plasma) under this program's name, so that they outlive the run without entering any file of
// ours. The keyring answers asynchronously, and may first show a prompt of its own: every call
// waits for it as for a download (see setWait()), at most timeout(), and the user may cancel
// the wait. Where no keyring runs a call fails, quickly, with errorString(); after a keyring that
// did not answer in time, later calls fail at once instead of waiting again.
class CredentialStore
{
public:
    struct Login
    {
        QString user;
        QString password;
    };

    // `service` names this program's entries in the keyring.
    explicit CredentialStore(const QString& service);
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // The wait the keyring's answers go through: the one of the downloads whose credentials are
    // kept, so that its indicator shows the wait and its cancel ends it. Without one, the store
    // waits through a wait of its own.
    void setWait(DownloadWait& wait);

    // Reads the login kept under `key` into `login`, which stays empty when none is kept. False
    // when the keyring could not be asked or its entry is not one of ours.
    bool read(const QString& key, std::optional<Login>& login);
    // Keeps the login under `key`, replacing what was kept there.
    bool write(const QString& key, const Login& login);
    // Forgets what is kept under `key`; true also when nothing was.
    bool remove(const QString& key);

    QString errorString() const { return m_errorString; }
    // The last call failed because the user cancelled its wait.
    bool wasCancelled() const { return m_cancelled; }

    // Long enough for the user to answer the keyring's own unlock prompt.
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    struct JobResult;

    // Starts a job of the keyring (a KeyringOperation) and waits for its end.
    JobResult runJob(int operation, const QString& key, const QString& data = QString());
    // Clears the error of the last call, or fails at once after a keyring that did not answer.
    bool ready();
    // Takes a job's outcome: true on success or on `alsoFine` (a QKeychain::Error).
    bool accept(const JobResult& result, int alsoFine);

    QString m_service;
    QString m_errorString;
    DownloadWait m_ownWait;
    DownloadWait* m_wait;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(60)};
    bool m_unresponsive = false;
    bool m_cancelled = false;
};
