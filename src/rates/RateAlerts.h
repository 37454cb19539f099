#pragma once

#include "rates/RateAlert.h"
#include "rates/RefreshStatus.h"

#include <QList>
#include <QString>

class ArchiveRates;

// The user's rate rules and the desktop messages they give. A refresh of today's rates (or later
// ones) that brings a quotation meeting a rule gives one message, once per quotation date and rule.
class RateAlerts
{
public:
    struct Message
    {
        QString summary; // "Доллар США: 95,1234 р. на 16.03.2024"
        QString body;    // "Курс выше 95,00 р."
    };

    explicit RateAlerts(const ArchiveRates& rates);

    const QList<RateAlert>& rules() const { return m_rules; }
    // Rules the user changed; a rule kept as it was keeps the date it was last told for.
    void setRules(const QList<RateAlert>& rules);

    // The messages for the rules the refresh's quotations meet; those rules count as told.
    QList<Message> take(const RefreshSummary& summary, QDate today);

    // The rules as one settings text and back: entries "ValutaId,kind,value,told" joined by ';'.
    // Reading skips what it cannot read, so a damaged value loses only its own rules.
    QString toText() const;
    void setText(const QString& text);

private:
    const ArchiveRates& m_rates;
    QList<RateAlert> m_rules;
};
