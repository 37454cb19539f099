#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A certificate authority of the test's own and a server certificate it signed for 127.0.0.1,
// localhost and rates.invalid (the host reached through a proxy only), made with Debian's openssl
// in a temporary folder. The service answers https with
// serviceArguments(); a client trusts it only where caBundle() is named as its authorities.
class TestCertificate
{
public:
    TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    // Both files were made; else errorString() says which step failed.
    bool isValid() const { return m_errorString.isEmpty(); }
    QString errorString() const { return m_errorString; }

    // The authority's certificate, the one file a client needs to trust the server.
    QString caBundle() const;
    // The arguments that make the local rates service answer https with the server certificate.
    QStringList serviceArguments() const;

private:
    bool run(const QStringList& arguments);

    QTemporaryDir m_dir;
    QString m_errorString;
};
