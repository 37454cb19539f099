/*
 * Builds the rates service's request paths as text; baseUrl supplies the part that goes before
 * them.
 */
#include "rates/ServicePaths.h"

#include <QUrl>

namespace ServicePaths {

QString daily(QDate date)
{
    // Day and month are padded to two digits: 5 March 2024 gives 05/03/2024.
    return QString::asprintf("/scripts/XML_daily.asp?date_req=%.2d/%.2d/%d", date.day(), date.month(),
                             date.year());
}

QString dynamic(QDate first, QDate last, const QString& serviceId)
{
    // The encoded identifier is appended after formatting, so its percent signs are never read as
    // format directives.
    return QString::asprintf(
               "/scripts/XML_dynamic.asp?date_req1=%.2d/%.2d/%d&date_req2=%.2d/%.2d/%d&VAL_NM_RQ=",
               first.day(), first.month(), first.year(), last.day(), last.month(), last.year()) +
           QString::fromLatin1(QUrl::toPercentEncoding(serviceId));
}

QString currencyList(bool monthly)
{
    return monthly ? QStringLiteral("/scripts/XML_valFull.asp?d=1")
                   : QStringLiteral("/scripts/XML_valFull.asp?d=0");
}

QString baseUrl()
{
    QString url = qEnvironmentVariable("KOVRIDA_RATES_URL");
    if (url.isEmpty())
        url = QStringLiteral("https://www.cbr.ru");
    // The paths begin with a slash, so trailing ones are cut here to avoid doubling.
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

} // namespace ServicePaths
