/*
 * Matches search text against a currency's name and codes, and builds the caption that shows them.
 */
#include "board/CurrencySearch.h"

#include "catalogue/Catalogue.h"

namespace CurrencySearch {

namespace {

QString digitCode(CatalogueIndex index)
{
    // Padding to three digits makes an id of 36 read "036", so typing "03" finds it and "36" does
    // not.
    return QStringLiteral("%1").arg(valutaInfo(index).ValutaId, 3, 10, QLatin1Char('0'));
}

bool allDigits(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

} // namespace

bool matches(CatalogueIndex index, const QString& text)
{
    const QString wanted = text.simplified();
    if (wanted.isEmpty())
        return true;
    // Text made only of digits is compared with the digit code alone, never with the name. The
    // empty text was dealt with above, as allDigits would accept it.
    if (allDigits(wanted))
        return digitCode(index).startsWith(wanted);
    return valutaName(index).contains(wanted, Qt::CaseInsensitive) ||
           QString::fromLatin1(valutaInfo(index).CharCode).startsWith(wanted, Qt::CaseInsensitive);
}

QString caption(CatalogueIndex index)
{
    const QString code = QString::fromLatin1(valutaInfo(index).CharCode);
    return code.isEmpty() ? QStringLiteral("%1 — %2").arg(valutaName(index), digitCode(index))
                          : QStringLiteral("%1 — %2, %3").arg(valutaName(index), code, digitCode(index));
}

} // namespace CurrencySearch
