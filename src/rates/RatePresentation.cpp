/*
 * Turns the outcome of a rate lookup into what a board row shows: state, number format, colour and
 * hint. Each factory starts from a default presentation and sets only what differs, working purely
 * from the rates and dates its caller passes in. The colour and the change text both rest on
 * trendOf, so they agree on whether a rate moved.
 */
#include "rates/RatePresentation.h"

#include "formats/format/FormatFloat.h"

const QString RatePresentation::NotObtainedFormat = QStringLiteral("(не получен)");
const QString RatePresentation::NotQuotedFormat = QStringLiteral("(не котируется)");
const QString RatePresentation::NumberFormat = QStringLiteral(",0.00######");
// Built from NumberFormat, so it must stay defined after it: statics in one source file are
// initialised in order.
const QString RatePresentation::RateFormat = NumberFormat + QStringLiteral(" р'.'");

RatePresentation RatePresentation::notObtained()
{
    RatePresentation presentation;
    presentation.displayFormat = NotObtainedFormat;
    return presentation;
}

RatePresentation RatePresentation::obtained(double rate, QDate quotationDate, QDate requested, QDate today,
                                            std::optional<double> previousRate)
{
    RatePresentation presentation;
    presentation.state = State::Obtained;
    presentation.value = rate;
    presentation.displayFormat = RateFormat;
    presentation.hint = QStringLiteral("Курс на ") + quotationDate.toString(QStringLiteral("dd.MM.yyyy"));
    // Asked on the 10th for the 11th, a quotation of the 10th is stale and returns with no trend;
    // one already dated the 11th goes on to the comparison.
    if (requested > today && quotationDate < requested) {
        presentation.colour = Colour::Stale;
        return presentation;
    }
    presentation.trend = trendOf(rate, previousRate);
    if (presentation.trend != Trend::Unchanged) {
        presentation.colour = presentation.trend == Trend::Rose ? Colour::Rise : Colour::Fall;
        presentation.hint += QStringLiteral("\rИзменение ") + changeText(rate, previousRate);
    }
    return presentation;
}

RatePresentation RatePresentation::inForce(double rate, QDate quotationDate)
{
    RatePresentation presentation;
    presentation.state = State::InForce;
    presentation.value = rate;
    presentation.displayFormat = RateFormat;
    presentation.colour = Colour::Stale;
    presentation.hint = QStringLiteral("Курс на ") + quotationDate.toString(QStringLiteral("dd.MM.yyyy")) +
                        QStringLiteral("\rПоследний курс в архиве");
    return presentation;
}

// The last rate appears only in the hint; `value` stays 0, and `lastDate` is read only when
// `lastRate` is set.
RatePresentation RatePresentation::notQuoted(std::optional<double> lastRate, QDate lastDate)
{
    RatePresentation presentation;
    presentation.state = State::NotQuoted;
    presentation.displayFormat = NotQuotedFormat;
    presentation.hint = QStringLiteral("Сервис больше не котирует эту валюту");
    presentation.hint += lastRate ? QStringLiteral("\rПоследний курс в архиве: %1 на %2")
                                        .arg(FormatFloat(RateFormat, *lastRate),
                                             lastDate.toString(QStringLiteral("dd.MM.yyyy")))
                                  : QStringLiteral("\rВ архиве её курсов нет");
    return presentation;
}

RatePresentation::Trend RatePresentation::trendOf(double rate, std::optional<double> previousRate)
{
    // The emptiness test must come first, as the others dereference the rate.
    if (!previousRate || *previousRate <= 0 || *previousRate == rate)
        return Trend::Unchanged;
    return rate > *previousRate ? Trend::Rose : Trend::Fell;
}

QString RatePresentation::changeText(double rate, std::optional<double> previousRate)
{
    if (trendOf(rate, previousRate) == Trend::Unchanged)
        return QString();
    // The trend check above guarantees a previous rate here. A fall gets its minus from the
    // negative difference: 90.25 after 90.50 formats -0.25.
    return (rate > *previousRate ? QStringLiteral("+") : QString()) +
           FormatFloat(NumberFormat, rate - *previousRate);
}
