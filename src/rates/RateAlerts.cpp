/*
 * Matches the rates of a refresh against the user's rules and keeps, in each rule, the quotation
 * date it was last told for. take() compares and advances those dates, setRules() carries them
 * over when the list is replaced, and toText() and setText() move the rules with their dates to
 * and from one settings string.
 */
#include "rates/RateAlerts.h"

#include "catalogue/Catalogue.h"
#include "formats/format/FormatFloat.h"
#include "rates/ArchiveRates.h"
#include "rates/RatePresentation.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The kinds as the settings text names them, in the order of RateAlert::Kind.
constexpr std::array<QLatin1StringView, 3> KindNames{QLatin1StringView("above"), QLatin1StringView("below"),
                                                     QLatin1StringView("change")};

} // namespace

RateAlerts::RateAlerts(const ArchiveRates& rates) : m_rates(rates)
{
}

void RateAlerts::setRules(const QList<RateAlert>& rules)
{
    QList<RateAlert> kept;
    for (RateAlert rule : rules) {
        // Rules are matched by currency, kind and value, without the told date. Changing a value
        // from 95 to 96 makes a new rule, which may be told again for a quotation already seen.
        const auto same = std::find_if(m_rules.cbegin(), m_rules.cend(), [&rule](const RateAlert& old) {
            return old.index == rule.index && old.kind == rule.kind && old.value == rule.value;
        });
        rule.toldDate = same == m_rules.cend() ? QDate() : same->toldDate;
        kept.append(rule);
    }
    m_rules = kept;
}

QList<RateAlerts::Message> RateAlerts::take(const RefreshSummary& summary, QDate today)
{
    QList<Message> messages;
    // Rates looked up for a past date are not news.
    if (summary.date < today)
        return messages;
    for (const RefreshedRate& obtained : summary.obtained) {
        // The previous rate is looked up in the archive at most once per obtained rate, and not at
        // all when no rule is waiting for it. The flag is separate from the optional because a
        // lookup may find nothing.
        std::optional<double> previous;
        bool previousRead = false;
        for (RateAlert& rule : m_rules) {
            // A rule told for 16.03 skips quotations of 16.03 and earlier; a rule without a valid
            // date is always tried.
            if (rule.index != obtained.index ||
                (rule.toldDate.isValid() && rule.toldDate >= obtained.quotationDate))
                continue;
            if (!std::exchange(previousRead, true))
                previous = m_rates.PrevCursDate(obtained.index, obtained.quotationDate).foundRate();
            if (!rule.isMetBy(obtained.rate, previous))
                continue;
            // Set on the rule itself, hence the loop by reference. toText() writes this date, so
            // rules restored from that text stay told.
            rule.toldDate = obtained.quotationDate;
            QString body = QStringLiteral("Курс ") + rule.conditionText();
            const QString change = RatePresentation::changeText(obtained.rate, previous);
            // For Above and Below the change is not part of the condition, so the message leaves
            // it out.
            if (rule.kind == RateAlert::Kind::ChangeOver && !change.isEmpty())
                body += QStringLiteral(": %1").arg(change);
            messages.append({QStringLiteral("%1: %2 на %3")
                                 .arg(valutaName(obtained.index),
                                      FormatFloat(RatePresentation::RateFormat, obtained.rate),
                                      obtained.quotationDate.toString(QStringLiteral("dd.MM.yyyy"))),
                             body});
        }
    }
    return messages;
}

QString RateAlerts::toText() const
{
    QStringList entries;
    for (const RateAlert& rule : m_rules) {
        // An above rule at 95 told on 16 March 2024 ends in "above,95,2024-03-16". A rule not yet
        // told has an empty last field, which still counts as the fourth when read back.
        entries.append(QStringLiteral("%1,%2,%3,%4")
                           .arg(valutaInfo(rule.index).ValutaId)
                           .arg(KindNames[std::size_t(rule.kind)])
                           .arg(QString::number(rule.value, 'g', QLocale::FloatingPointShortest),
                                rule.toldDate.toString(Qt::ISODate)));
    }
    return entries.join(u';');
}

void RateAlerts::setText(const QString& text)
{
    m_rules.clear();
    for (const QString& entry : text.split(u';', Qt::SkipEmptyParts)) {
        const QStringList fields = entry.split(u',');
        if (fields.size() != 4)
            continue;
        bool idRead = false;
        bool valueRead = false;
        // An unknown currency gives no index here, and the entry is dropped by the test below.
        const std::optional<CatalogueIndex> index = valutaIndexOfId(fields[0].toInt(&idRead));
        const double value = fields[2].toDouble(&valueRead);
        const auto kind = std::find(KindNames.cbegin(), KindNames.cend(), fields[1]);
        if (!idRead || !index || !valueRead || !std::isfinite(value) || value < 0 || kind == KindNames.cend())
            continue;
        // The position in KindNames is the enumerator's value: "change" is at 2, which is
        // ChangeOver. A date that cannot be read comes out null, and the rule is kept as not yet
        // told.
        m_rules.append({*index, RateAlert::Kind(kind - KindNames.cbegin()), value,
                        QDate::fromString(fields[3], Qt::ISODate)});
    }
}
