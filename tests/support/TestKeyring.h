#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The desktop keyring as a keyring test meets it (see kovrida_add_keyring_test). In the run with
// a keyring (KOVRIDA_KEYRING=private) this starts a session bus of the test's own, which lasts
// until the process ends, and gnome-keyring's Secret Service on that bus, its keyring file in a
// temporary home, unlocked with an empty password so that nothing prompts. In the run without a
// bus (KOVRIDA_KEYRING=none) it points the runtime folder, where a bus could otherwise be found,
// at an empty temporary one. Make it before anything asks a keyring.
class TestKeyring
{
public:
    TestKeyring();
    ~TestKeyring();
    TestKeyring(const TestKeyring&) = delete;
    TestKeyring& operator=(const TestKeyring&) = delete;

    // This run has a keyring.
    bool isAvailable() const { return m_available; }
    // The environment is what the run's mode says; else errorString() tells what is wrong.
    bool isReady() const { return m_errorString.isEmpty(); }
    QString errorString() const { return m_errorString; }

    // Stops the keyring's process, so that it takes requests and answers none, or lets it go on.
    void setPaused(bool paused);

private:
    bool startKeyring();

    QTemporaryDir m_home;
    QProcess m_daemon;
    bool m_available = false;
    QString m_errorString;
};
