#include "rates/RatePresentation.h"

#include "platform/format/FormatFloat.h"

const QString RatePresentation::NotObtainedFormat = QStringLiteral("(не получен)");
const QString RatePresentation::RateFormat = QStringLiteral(",0.00###### р'.'");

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
    presentation.value = rate;
    presentation.displayFormat = RateFormat;
    presentation.hint = QStringLiteral("Курс на ") + quotationDate.toString(QStringLiteral("dd.MM.yyyy"));
    if (requested > today && quotationDate < requested) {
        presentation.colour = Colour::Stale;
        return presentation;
    }
    if (previousRate && *previousRate > 0 && *previousRate != rate) {
        const bool rose = rate > *previousRate;
        presentation.colour = rose ? Colour::Rise : Colour::Fall;
        presentation.hint += QStringLiteral("\rИзменение ") + (rose ? QStringLiteral("+") : QString()) +
                             FormatFloat(QStringLiteral(",0.00######"), rate - *previousRate);
    }
    return presentation;
}
