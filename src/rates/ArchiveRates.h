#pragma once

#include <QDate>
#include <optional>

class ArchiveTable;

// GetCurs without the network: the rate of a currency on a date as the archive holds it, the
// quotation in force on a date and the previous quotation, with the dates QuotationDates
// decides. The ticker composes its line from this alone.
class ArchiveRates
{
public:
    struct Quotation
    {
        double rate = 0.0;
        QDate date;
    };

    explicit ArchiveRates(ArchiveTable& archive);

    // True when the archive holds the quotation for the date; `rate` is then roubles per unit and
    // `date` the quotation's date. A monthly currency is sought under the last two days of the
    // month before, and `date` moves to the first of them even when nothing is found, where the
    // service is asked next.
    bool GetCurs(int index, double& rate, QDate& date) const;

    // The quotation in force on `date`: the archive's own quotation for the date or, when it has
    // none, the latest daily quotation before it that the service can still be answering with.
    std::optional<Quotation> inForce(int index, QDate date) const;

    // The latest quotation the archive holds before `date`, however old; for a currency the
    // service no longer quotes.
    std::optional<Quotation> lastBefore(int index, QDate date) const;

    // True when the service no longer quotes the currency (its list does not name it) and the
    // archive holds no quotation of it on or after `date`: nothing is asked for it.
    bool notQuotedOn(int index, QDate date) const;

    // The date of the quotation before the one dated `quotationDate`: the latest archived
    // quotation before it within the service's longest gap for a daily currency, the monthly
    // quotation just before for a monthly one. Invalid when the archive holds none.
    QDate PrevCursDate(int index, QDate quotationDate) const;

    // The rate of that previous quotation.
    std::optional<double> previousRate(int index, QDate quotationDate) const;

private:
    std::optional<Quotation> previous(int index, QDate quotationDate) const;
    // The latest record of the currency dated from `from` back to `to`.
    std::optional<Quotation> latest(int index, QDate from, QDate to) const;

    ArchiveTable& m_archive;
};
