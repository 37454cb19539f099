#pragma once

#include "rates/RefreshStatus.h"

#include <QDate>
#include <QString>
#include <optional>

class ArchiveRates;
class ValutaSlots;

// When the desktop is told of new rates, and what it is told. A refresh of today's rates (or
// later ones) that could ask the service and obtained rates under a quotation date later than the
// last one told brings a message, once per quotation date however often the rates are refreshed.
class NewRatesNotice
{
public:
    struct Message
    {
        QString summary; // "Курсы ЦБ РФ на 15.03.2024"
        // A line per watched currency quoted under that date, in the board's order, with its
        // change against the previous quotation when there is one: "Доллар США 93,2801 (+1,2575)".
        QString body;
    };

    // The previous quotations come from `rates`, the board's order from `valuta`.
    NewRatesNotice(const ArchiveRates& rates, const ValutaSlots& valuta);

    // The quotation date last told; null before the first message.
    QDate lastDate() const { return m_lastDate; }
    void setLastDate(QDate date) { m_lastDate = date; }

    // The message for what a refresh found when it brings a new quotation date, which then counts
    // as told; nothing otherwise.
    std::optional<Message> take(const RefreshSummary& summary, QDate today);

private:
    const ArchiveRates& m_rates;
    const ValutaSlots& m_valuta;
    QDate m_lastDate;
};
