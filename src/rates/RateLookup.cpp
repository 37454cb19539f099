#include "rates/RateLookup.h"

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ServiceQuoting.h"
#include "formats/format/FormatFloat.h"
#include "rates/QuotationDates.h"
#include "rates/RateDocuments.h"
#include "rates/RatePresentation.h"
#include "rates/ServiceClient.h"
#include "rates/ServicePaths.h"
#include "rates/TemporaryDocument.h"
#include "system/wholefile/FileErrorText.h"

#include <QFile>
#include <utility>

RateLookup::RateLookup(ArchiveTable& archive, ServiceClient& client, QObject* parent)
    : QObject(parent), m_archive(archive), m_archiveRates(archive), m_client(client)
{
}

LookupResult RateLookup::GetCurs(bool online, CatalogueIndex index, double& rate, QDate& date)
{
    const QDate asked = date;
    if (online && asked.isValid() && asked == m_roundDate) {
        const auto known = m_roundRates.constFind(index);
        if (known != m_roundRates.cend()) {
            rate = known->rate;
            date = known->date;
            return LookupResult::ok(known->found);
        }
    }
    // The archive first; it moves the date of a monthly currency to the first monthly date.
    const LookupResult archived = m_archiveRates.GetCurs(index, rate, date);
    if (!archived.isOk() || archived.found())
        return archived;
    // No document is asked for without a date: the service would get "00/00/0"; nor for a
    // currency the service no longer quotes.
    if (!online || !date.isValid())
        return LookupResult::ok(false);
    const LookupResult before = beforeOwnRequest();
    if (!before.found())
        return before;
    const LookupResult gone = m_archiveRates.notQuotedOn(index, asked);
    if (!gone.isOk())
        return gone;
    if (gone.found())
        return LookupResult::ok(false);

    // The service's identifier and the monthly rule follow the date asked for: the service has
    // changed both for some currencies over the years.
    const QuotationDates dates(index, asked);
    const QString serviceId = ServiceQuoting::serviceIdOn(index, asked);
    bool found = false;
    const TemporaryDocument file;

    const LookupResult periodFetched =
        fetch(ServicePaths::dynamic(dates.serviceFirst(), dates.serviceLast(), serviceId), file.fileName());
    if (!periodFetched.found())
        return periodFetched;
    const DocumentRate dynamic = ReadDynamicCurs(file.fileName(), date);
    if (!dynamic.error.isEmpty())
        return endRound(LookupResult::failed(dynamic.error));
    if (!dynamic.valueText.isEmpty() && answerFits(index, dates.serviceFirst(), date, dates.serviceLast()))
        storeResult(index, dynamic.valueText, dynamic.nominal, date, rate, found);
    file.remove();
    if (found)
        return LookupResult::ok();

    const LookupResult dayFetched = fetch(ServicePaths::daily(dates.serviceFirst()), file.fileName());
    if (!dayFetched.found())
        return dayFetched;
    const DocumentRate daily = ReadDailyCurs(file.fileName(), serviceId, date);
    if (!daily.valueText.isEmpty() && answerFits(index, dates.serviceFirst(), date, dates.serviceFirst()))
        storeResult(index, daily.valueText, daily.nominal, date, rate, found);
    return LookupResult::ok(found);
}

bool RateLookup::answerFits(CatalogueIndex index, QDate asked, QDate answered, QDate latest)
{
    // The service answers a day without a quotation of its own with its last quotation; one
    // older than its longest gap is a document re-dated on the way, not that quotation.
    const QDate earliest = QuotationDates::earliestAnswer(asked);
    if (answered >= earliest && answered <= latest)
        return true;
    const QString refusal =
        QStringLiteral("Курс «%1» на %2 не принят: ответ сервиса датирован %3, а последний курс на эту "
                       "дату не может быть старше %4")
            .arg(valutaName(index), asked.toString(QStringLiteral("dd.MM.yyyy")),
                 answered.toString(QStringLiteral("dd.MM.yyyy")),
                 earliest.toString(QStringLiteral("dd.MM.yyyy")));
    notice(refusal);
    // Nothing else came for the date: that is why.
    if (m_rounds > 0 && m_roundReason.isEmpty())
        m_roundReason = refusal;
    return false;
}

void RateLookup::notice(const QString& text)
{
    if (!m_notices.contains(text))
        m_notices.append(text);
}

QStringList RateLookup::takeNotices()
{
    return std::exchange(m_notices, {});
}

QString RateLookup::lastDownloadError() const
{
    return m_client.errorString();
}

RateLookup::Round::Round(RateLookup& lookup) : m_lookup(lookup)
{
    ++m_lookup.m_rounds;
}

RateLookup::Round::~Round()
{
    if (--m_lookup.m_rounds == 0) {
        m_lookup.m_roundDocuments.clear();
        m_lookup.m_roundRates.clear();
        m_lookup.m_roundDate = QDate();
        m_lookup.m_roundReason.clear();
        m_lookup.m_roundEnd = LookupResult::ok();
        m_lookup.m_roundWentOut = false;
    }
}

LookupResult RateLookup::fetch(const QString& path, const QString& fileName)
{
    if (m_rounds == 0)
        return m_client.DownloadFile(path, fileName);
    const auto known = m_roundDocuments.constFind(path);
    if (known == m_roundDocuments.cend()) {
        if (!m_roundEnd.isOk())
            return LookupResult::ok(false);
        const LookupResult downloaded = m_client.DownloadFile(path, fileName);
        keepReason();
        if (!downloaded.isOk())
            return endRound(downloaded);
        RoundDocument document;
        document.downloaded = downloaded.found();
        QFile file(fileName);
        if (document.downloaded && file.open(QIODevice::ReadOnly))
            document.body = file.readAll();
        m_roundDocuments.insert(path, document);
        return downloaded;
    }
    if (!known->downloaded)
        return LookupResult::ok(false);
    // The document comes back as the download wrote it, so it is read as the first time.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(known->body) != known->body.size())
        return endRound(LookupResult::failed(
            QStringLiteral("Не удалось записать файл «%1»: %2").arg(fileName, fileErrorText(file))));
    return LookupResult::ok();
}

LookupResult RateLookup::beforeOwnRequest()
{
    if (m_rounds == 0 || m_roundWentOut || !m_roundEnd.isOk())
        return LookupResult::ok(m_roundEnd.isOk());
    m_roundWentOut = true;
    if (!m_beforeFirstRequest)
        return LookupResult::ok();
    const LookupResult step = m_beforeFirstRequest();
    return step.isOk() ? LookupResult::ok() : endRound(step);
}

LookupResult RateLookup::endRound(const LookupResult& result)
{
    if (m_rounds == 0 || result.isOk())
        return result;
    if (m_roundEnd.isOk()) {
        keepReason();
        // A download that went through leaves no reason of its own: the error is why.
        if (m_roundReason.isEmpty())
            m_roundReason = result.message();
        m_roundEnd = result;
    }
    return LookupResult::ok(false);
}

void RateLookup::keepReason()
{
    if (m_roundReason.isEmpty())
        m_roundReason = m_client.errorString();
}

LookupResult RateLookup::TakeDaily(QDate date, const QList<CatalogueIndex>& indexes)
{
    if (m_rounds == 0 || !date.isValid())
        return LookupResult::ok(false);
    QList<CatalogueIndex> missing;
    for (const CatalogueIndex index : indexes) {
        if (index == RoubleIndex)
            continue;
        double rate = 0.0;
        QDate archived = date;
        const LookupResult held = m_archiveRates.GetCurs(index, rate, archived);
        if (!held.isOk())
            return held;
        if (held.found())
            continue;
        const LookupResult gone = m_archiveRates.notQuotedOn(index, date);
        if (!gone.isOk())
            return gone;
        if (!gone.found())
            missing.append(index);
    }
    if (missing.isEmpty())
        return LookupResult::ok(false);
    const TemporaryDocument file;
    if (!fetch(ServicePaths::daily(date), file.fileName()).found())
        return LookupResult::ok(false);
    m_roundDate = date;
    for (const CatalogueIndex index : missing) {
        QDate quoted = date;
        const DocumentRate daily =
            ReadDailyCurs(file.fileName(), ServiceQuoting::serviceIdOn(index, date), quoted);
        if (daily.valueText.isEmpty())
            continue;
        // Under an earlier date the document gives the last daily quotation; a currency under the
        // monthly rule is quoted for the month on its own dates.
        if (quoted != date &&
            (QuotationDates(index, date).monthly() || !answerFits(index, date, quoted, date)))
            continue;
        RoundRate result;
        result.date = quoted;
        storeResult(index, daily.valueText, daily.nominal, quoted, result.rate, result.found);
        // Figures that are not a rate are left to the per-currency path, which may find others.
        if (result.found)
            m_roundRates.insert(index, result);
    }
    return LookupResult::ok();
}

void RateLookup::storeResult(CatalogueIndex index, const QString& valueText, int nominal, QDate date,
                             double& rate, bool& found)
{
    // Figures that are not a rate leave `found` false; a rate that cannot be stored is still
    // returned as found. Either way the rate reads 0 and the failure stops here.
    const std::optional<double> value = rateFromValue(valueText, nominal, date);
    if (!value) {
        rate = 0;
        return;
    }
    found = true;
    rate = StoreRate(index, date, *value).value_or(0.0);
}

std::optional<double> RateLookup::StoreRate(CatalogueIndex index, QDate date, double rate)
{
    using Outcome = ArchiveTable::StoreResult::Outcome;
    const ArchiveTable::StoreResult result = m_archive.store(index, date, rate, ArchiveTable::Existing::Keep);
    switch (result.outcome) {
    case Outcome::Stored:
    case Outcome::Replaced:
        emit rateStored(index);
        return rate;
    case Outcome::Closed:
        return rate;
    case Outcome::Same:
        return result.archived;
    case Outcome::Kept:
        notice(QStringLiteral("Курс «%1» на %2: сервис ответил %3, в архиве %4; архив не изменён")
                   .arg(valutaName(index), date.toString(QStringLiteral("dd.MM.yyyy")),
                        FormatFloat(RatePresentation::NumberFormat, rate),
                        FormatFloat(RatePresentation::NumberFormat, result.archived)));
        return result.archived;
    case Outcome::Removed:
    case Outcome::Absent:
    case Outcome::Failed:
        break;
    }
    return std::nullopt;
}
