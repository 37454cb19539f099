/*
 * Gives a chart test a temporary archive, a client whose credentials callback refuses, and a rates
 * service that runs once startService() is called. Until then requests() is empty.
 */
#include "ChartFixture.h"

#include "Catalogue.h"

#include <QFile>

#include <algorithm>

ChartFixture::ChartFixture()
    : client([](ServiceClient::Credentials&) { return false; }), lookup(archive, client)
{
    // These settings change the whole process and outlive the fixture.
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
    // Nothing listens here unless a test starts the service.
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    archive.open(dir.path());
}

ChartFixture::~ChartFixture()
{
    archive.close();
}

bool ChartFixture::startService(const QJsonObject& rates, const QString& mode)
{
    // On a second call the new service is built before the old one is destroyed.
    service = std::make_unique<RatesService>(rates, QStringList{"--mode", mode});
    if (!service->isRunning())
        return false;
    service->publish();
    return true;
}

QStringList ChartFixture::requests() const
{
    return service ? service->requests() : QStringList();
}

void ChartFixture::store(int index, QDate date, double curs)
{
    archive.append();
    archive.setValutaId(valutaInfo(index).ValutaId);
    archive.setCursDate(date);
    archive.setCurs(curs);
    archive.post();
}

QList<std::pair<QDate, double>> ChartFixture::records(int index)
{
    QList<std::pair<QDate, double>> result;
    archive.forEachRecordOf(index, [&result](QDate date, double curs) { result.append({date, curs}); });
    // Pairs sort by date, then rate, so callers needn't know the archive's order.
    std::sort(result.begin(), result.end());
    return result;
}

int ChartFixture::indexOfValutaId(int valutaId)
{
    // Index 0 is skipped; an unknown id gives -1.
    for (int index = 1; index < ValutaCount; ++index) {
        if (valutaInfo(index).ValutaId == valutaId)
            return index;
    }
    return -1;
}
