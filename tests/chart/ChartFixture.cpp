#include "ChartFixture.h"

#include "Catalogue.h"

#include <QFile>
#include <QJsonDocument>

#include <algorithm>

ChartFixture::ChartFixture()
    : client([](ServiceClient::Credentials&) { return false; }), lookup(archive, client, parser)
{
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
    QFile file(dir.filePath(QStringLiteral("rates.json")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(rates).toJson());
    file.close();
    service = std::make_unique<RatesService>(QStringList{"--rates", file.fileName(), "--mode", mode});
    if (!service->isRunning())
        return false;
    qputenv("KOVRIDA_RATES_URL", service->url().toLatin1());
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
    std::sort(result.begin(), result.end());
    return result;
}

int ChartFixture::indexOfValutaId(int valutaId)
{
    for (int index = 1; index < ValutaCount; ++index) {
        if (valutaInfo(index).ValutaId == valutaId)
            return index;
    }
    return -1;
}
