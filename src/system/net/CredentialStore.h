#pragma once

#include <QString>
#include <chrono>
#include <optional>

// Keeps a user name and password in the desktop's keyring (the Secret Service, or KWallet on
// Plasma) under this program's name, so that they outlive the run without entering any file of
// ours. The keyring answers asynchronously: every call waits for it with the event loop running,
// at most timeout(). Where no keyring runs a call fails, quickly, with errorString(); after a
// keyring that did not answer in time, later calls fail at once instead of waiting again.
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

    // Reads the login kept under `key` into `login`, which stays empty when none is kept. False
    // when the keyring could not be asked or its entry is not one of ours.
    bool read(const QString& key, std::optional<Login>& login);
    // Keeps the login under `key`, replacing what was kept there.
    bool write(const QString& key, const Login& login);
    // Forgets what is kept under `key`; true also when nothing was.
    bool remove(const QString& key);

    QString errorString() const { return m_errorString; }

    // Long enough for the user to answer the keyring's own unlock prompt.
    std::chrono::milliseconds timeout() const { return m_timeout; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    // Clears the error of the last call, or fails at once after a keyring that did not answer.
    bool ready();
    // Takes a job's outcome (a QKeychain::Error): true on success or on `alsoFine`.
    bool accept(bool finished, int error, const QString& errorString, int alsoFine);

    QString m_service;
    QString m_errorString;
    std::chrono::milliseconds m_timeout{std::chrono::seconds(60)};
    bool m_unresponsive = false;
};
