/*
 * Runs openssl three times in the temporary folder: for a self-signed authority, for a server key
 * with its signing request, and for the server certificate signed from that request. Later steps
 * read files the earlier ones wrote, so the order is fixed. The chain stops at the first step that
 * fails, and the message run() keeps for it is what makes isValid() false.
 */
#include "TestCertificate.h"

#include <QFile>
#include <QProcess>

TestCertificate::TestCertificate()
{
    QFile extensions(m_dir.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly) ||
        extensions.write(
            "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:rates.invalid\nbasicConstraints=CA:FALSE\n"
            "extendedKeyUsage=serverAuth\n") < 0) {
        m_errorString = QStringLiteral("cannot write %1").arg(extensions.fileName());
        return;
    }
    // The last openssl step reads this file by name, so its text has to be written out by then.
    extensions.close();
    // With -nodes the keys are stored without a passphrase, so neither openssl nor the service has
    // to ask for one.
    const QStringList ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    if (!run(QStringList{"req", "-x509"} + ecKey +
             QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                         "/CN=Kovrida test authority", "-addext", "basicConstraints=critical,CA:TRUE",
                         "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) ||
        !run(QStringList{"req"} + ecKey +
             QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"}) ||
        !run(QStringList{"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                         "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"}))
        return;
}

bool TestCertificate::run(const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_dir.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("/usr/bin/openssl"), arguments);
    // The wait also fails when openssl could not be started at all; then there is no output, and
    // errorString() carries the reason.
    if (openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
        openssl.exitCode() == 0)
        return true;
    m_errorString =
        QStringLiteral("openssl %1 failed: %2")
            .arg(arguments.first(), QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString());
    return false;
}

QString TestCertificate::caBundle() const
{
    return m_dir.filePath(QStringLiteral("ca.pem"));
}

QStringList TestCertificate::serviceArguments() const
{
    return {QStringLiteral("--tls-cert"), m_dir.filePath(QStringLiteral("server.pem")),
            QStringLiteral("--tls-key"), m_dir.filePath(QStringLiteral("server.key"))};
}
