#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The local rates service of tools/ as a child process on 127.0.0.1, for one test.
class RatesService
{
public:
    // Starts the service with extra arguments (for instance "--mode", "status404"); waits until
    // it listens. isRunning() tells whether it came up.
    explicit RatesService(const QStringList& arguments = {});
    // Starts the service with exactly these quotations: {"dd.mm.yyyy": {"R01235": ["1", "25,5"]}}.
    explicit RatesService(const QJsonObject& rates, const QStringList& arguments = {});
    ~RatesService();
    RatesService(const RatesService&) = delete;
    RatesService& operator=(const RatesService&) = delete;

    bool isRunning() const { return m_port != 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" ("https" when started with --tls-cert), the form
    // KOVRIDA_RATES_URL takes.
    QString url() const;
    // Points the program at this service, past any proxy of the environment.
    void publish() const;
    // The document requests the service received, oldest first.
    QStringList requests() const;
    void resetRequests() const;
    // Moves the service's clock (Moscow time): only quotations published by then are known.
    void setNow(const QDateTime& moscowTime) const;

private:
    QByteArray fetch(const QString& path) const;

    void start(const QStringList& arguments);

    QTemporaryDir m_ratesFolder;
    QProcess m_process;
    int m_port = 0;
    bool m_secure = false;
};
