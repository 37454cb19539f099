/*
 * Ties an archive in a temporary folder to the rates address in the process's environment. The
 * constructor sets the environment before it opens the archive, and startService() redirects the
 * address only once the service has reported its port, so a failed start leaves the address as it
 * was.
 */
#include "RatesFixture.h"

#include "ArchiveFixture.h"

#include <QFile>
#include <algorithm>

RatesFixture::RatesFixture()
    : client([](ServiceClient::Credentials&) { return false; }), lookup(archive, client)
{
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
    // Nothing listens here unless a test starts the service.
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    archive.open(dir.path());
}

RatesFixture::~RatesFixture()
{
    archive.close();
}

bool RatesFixture::startService(const QJsonObject& rates, const QString& mode)
{
    // The new service is up before the assignment ends an earlier one, so the two run side by side
    // for a moment.
    service = std::make_unique<RatesService>(rates, QStringList{"--mode", mode});
    if (!service->isRunning())
        return false;
    service->publish();
    return true;
}

QStringList RatesFixture::requests() const
{
    return service ? service->requests() : QStringList();
}

void RatesFixture::store(CatalogueIndex index, QDate date, double curs)
{
    storeRate(archive, valutaInfo(index).ValutaId, date, curs);
}

void RatesFixture::storeRaw(CatalogueIndex index, QDate date, double curs)
{
    storeRawRate(archive, dir.path(), valutaInfo(index).ValutaId, date, curs);
}

QList<std::pair<QDate, double>> RatesFixture::records(CatalogueIndex index)
{
    QList<std::pair<QDate, double>> result;
    const ArchiveRead walk = archive.forEachRecordOf(index, [&result](QDate date, double curs) {
        result.append({date, curs});
    });
    if (!walk.isOk())
        qWarning("%s", qPrintable(walk.message()));
    // Pairs compare by date, then by rate: two records of one date end up next to each other, the
    // lower rate first.
    std::sort(result.begin(), result.end());
    return result;
}
