#pragma once

#include <QDate>
#include <optional>

class ArchiveTable;

// GetCurs without the network: the rate of a currency on a date as the archive holds it, with
// the rules by which a monthly currency is filed and the previous quotation is found. The ticker
// composes its line from this alone.
class ArchiveRates
{
public:
    explicit ArchiveRates(ArchiveTable& archive);

    // True when the archive holds a rate; `rate` is then roubles per unit and `date` the
    // quotation's date. A monthly currency is sought under the last two days of the month before,
    // and `date` moves to the first of them even when nothing is found, where the service is
    // asked next.
    bool GetCurs(int index, double& rate, QDate& date) const;

    // The first and second dates under which a monthly currency is quoted for `date`: the last
    // two days of the month before.
    static QDate firstMonthlyDate(QDate date);

    // The date at which the quotation before the one of `date` is sought: the day before for a
    // daily currency, the last day of the previous month for a monthly one.
    static QDate PrevCursDate(int index, QDate date);

    // The rate of the quotation before the one dated `quotationDate`. For a monthly currency it
    // is the monthly quotation just before.
    std::optional<double> previousRate(int index, QDate quotationDate) const;

private:
    ArchiveTable& m_archive;
};
