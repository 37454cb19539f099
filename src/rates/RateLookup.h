#pragma once

#include "rates/ArchiveRates.h"
#include "rates/LookupResult.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

class ArchiveTable;
class ServiceClient;

// GetCurs: the rate of a currency on a date, from the archive first and, when allowed, from
// the rates service, whose answers are stored in the archive at once.
class RateLookup : public QObject
{
    Q_OBJECT

public:
    RateLookup(ArchiveTable& archive, ServiceClient& client, QObject* parent = nullptr);

    // Found when a rate was found; `rate` is then roubles per unit and `date` the quotation's
    // date (see the implementation for the exact rules). An archive that cannot be read ends the
    // lookup failed. A cancelled credentials dialog ends it cancelled; a temporary file that
    // cannot be written and a quotation date that is not a date end it failed. Within a round
    // such an end of the network part is kept in roundEnd() instead, and the lookup answers from
    // the archive alone: there, failed means the archive.
    LookupResult GetCurs(bool online, CatalogueIndex index, double& rate, QDate& date);

    // One refresh round: while one lives, no document is downloaded twice, and the rates that
    // TakeDaily obtained answer GetCurs as the per-currency downloads would have.
    class Round
    {
    public:
        explicit Round(RateLookup& lookup);
        ~Round();
        Round(const Round&) = delete;
        Round& operator=(const Round&) = delete;

    private:
        RateLookup& m_lookup;
    };

    // Within a round: downloads the daily document of `date` once and obtains from it the rate of
    // every listed currency the archive lacks and the document quotes. The document is the
    // evidence of what the service quotes daily: a currency it quotes under `date` takes that
    // rate whatever the monthly rule says; under an earlier date (a day without a quotation of
    // its own) a daily currency takes the last quotation it gives. Such a rate is stored as
    // GetCurs stores it; the currencies it leaves out take the per-currency path. An error ends
    // the round's network part as in GetCurs; failed when the archive cannot be read.
    LookupResult TakeDaily(QDate date, const QList<CatalogueIndex>& indexes);

    // Within a round: why the first download of the round that failed or brought no data did
    // so, or the error that ended the round when the download itself gave no reason; empty when
    // none did.
    QString roundReason() const { return m_roundReason; }
    // Why the last download failed or brought no data; empty when it did not.
    QString lastDownloadError() const;

    // Within a round: the error that ended its network part (a cancelled credentials dialog, a
    // temporary file that cannot be written, a document that cannot be read); ok when none did.
    // The rest of the round answers from the archive alone and asks no one again.
    const LookupResult& roundEnd() const { return m_roundEnd; }

    // Runs once in a round, before its first request for a single currency: a round that finds
    // everything in the archive and the day's daily document goes no further. A failed or
    // cancelled step ends the round's network part as a download's does.
    void setBeforeFirstRequest(std::function<LookupResult()> step) { m_beforeFirstRequest = std::move(step); }

    // The lookup of the archive alone, which GetCurs asks first.
    const ArchiveRates& archiveRates() const { return m_archiveRates; }

    // Writes a rate fetched from the service to the archive. A record the archive already holds
    // keeps its rate; an answer that differs is not written and becomes a notice. Emits
    // rateStored for a record written; nothing throws. Returns the rate the archive holds for the
    // currency and date afterwards (the answer's when the archive had none), or none when the
    // archive could not take it.
    std::optional<double> StoreRate(CatalogueIndex index, QDate date, double rate);

    // What the lookups since the last call found wrong in the service's answers (an answer that
    // differs from the archive, an answer too old for the date asked), one sentence each; clears
    // them.
    QStringList takeNotices();

signals:
    // A rate of the currency with this catalogue index was written to the archive.
    void rateStored(CatalogueIndex index);

private:
    struct RoundDocument
    {
        bool downloaded = false;
        QByteArray body;
    };
    struct RoundRate
    {
        double rate = 0.0;
        bool found = false;
        QDate date;
    };

    // DownloadFile, answered from the round's memory for a document it already fetched.
    LookupResult fetch(const QString& path, const QString& fileName);
    // Runs the round's step before its first request of a single currency; not found when the
    // round's network part has ended, the step's error when it ends it.
    LookupResult beforeOwnRequest();
    // Within a round, the first error ends the round's network part and the step brought nothing;
    // outside a round the step returns `result`.
    LookupResult endRound(const LookupResult& result);
    void keepReason();
    void storeResult(CatalogueIndex index, const QString& valueText, int nominal, QDate date, double& rate,
                     bool& found);
    // False, with a notice, when an answer dated `answered` cannot be the service's quotation for
    // the date asked.
    bool answerFits(CatalogueIndex index, QDate asked, QDate answered, QDate latest);
    void notice(const QString& text);

    ArchiveTable& m_archive;
    ArchiveRates m_archiveRates;
    ServiceClient& m_client;
    int m_rounds = 0;
    QHash<QString, RoundDocument> m_roundDocuments;
    QDate m_roundDate;
    QHash<CatalogueIndex, RoundRate> m_roundRates;
    QString m_roundReason;
    LookupResult m_roundEnd = LookupResult::ok();
    bool m_roundWentOut = false;
    std::function<LookupResult()> m_beforeFirstRequest;
    QStringList m_notices;
};
