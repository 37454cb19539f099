/*
 * Runs a Python script as a child process and talks to it over two channels: the first line of its
 * standard output names the port, and plain HTTP requests to paths that begin with /__ read or
 * change its state. Both constructors lead to start(), and a step that fails leaves the port at
 * zero, which is what isRunning() looks at. The address reaches the program only through
 * publish(), so that call comes after the check.
 */
#include "RatesService.h"

#include "TestPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QSslSocket>

RatesService::RatesService(const QStringList& arguments)
{
    start(arguments);
}

RatesService::RatesService(const QJsonObject& rates, const QStringList& arguments)
{
    QFile file(m_ratesFolder.filePath(QStringLiteral("rates.json")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(rates).toJson()) < 0)
        return;
    // Closing flushes the buffered JSON; the child opens the file by name and would otherwise find
    // it incomplete.
    file.close();
    start(QStringList{QStringLiteral("--rates"), file.fileName()} + arguments);
}

void RatesService::start(const QStringList& arguments)
{
    m_secure = arguments.contains(QStringLiteral("--tls-cert"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: the first python3 on PATH may be another one.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{TestPaths::sourceDir() + QStringLiteral("/tools/rates_service.py")} +
                        arguments);
    if (!m_process.waitForStarted(10000))
        return;
    // Output may arrive in pieces, so this waits until a whole line is there. The ten seconds
    // apply to each piece, not to the whole start.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            return;
    }
    const QByteArray line = m_process.readLine().trimmed();
    // "PORT 40123" gives 40123: the prefix takes five characters. A line of another form leaves
    // the port at zero.
    if (line.startsWith("PORT "))
        m_port = line.mid(5).toInt();
}

RatesService::~RatesService()
{
    m_process.kill();
    // Waits for the child to be gone before the members, with the folder that holds its
    // quotations, are destroyed.
    m_process.waitForFinished(5000);
}

QString RatesService::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_secure ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

void RatesService::publish() const
{
    qputenv("KOVRIDA_RATES_URL", url().toLatin1());
    qunsetenv("http_proxy");
    qunsetenv("https_proxy");
}

QByteArray RatesService::fetch(const QString& path) const
{
    QSslSocket socket;
    if (m_secure) {
        // The test's own control line to its own service: its certificate is not the point here.
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), static_cast<quint16>(m_port));
        if (!socket.waitForEncrypted(5000))
            return {};
    } else {
        socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(m_port));
        if (!socket.waitForConnected(5000))
            return {};
    }
    // An HTTP/1.0 request lets the server close the connection after its answer, and that close
    // ends the reading loop below without the full five-second wait.
    socket.write("GET " + path.toLatin1() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(5000))
        answer += socket.readAll();
    answer += socket.readAll();
    // The blank line after the headers takes four bytes: with it at 15, the body starts at 19.
    const qsizetype bodyStart = answer.indexOf("\r\n\r\n");
    return bodyStart < 0 ? QByteArray() : answer.mid(bodyStart + 4);
}

QStringList RatesService::requests() const
{
    return QString::fromLatin1(fetch(QStringLiteral("/__requests"))).split(u'\n', Qt::SkipEmptyParts);
}

void RatesService::resetRequests() const
{
    fetch(QStringLiteral("/__reset"));
}

void RatesService::setNow(const QDateTime& moscowTime) const
{
    fetch(QStringLiteral("/__now?at=") + moscowTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm")));
}
