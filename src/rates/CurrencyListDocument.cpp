/*
 * Reads an XML currency list in one forward pass and turns its elements into a list of items. A
 * start tag opens the current item, content parts fill it, and the matching end tag moves it to
 * the result. Two flags follow the root element, and the list is returned once the root has been
 * seen both opened and closed; otherwise the caller gets nullopt.
 */
#include "rates/CurrencyListDocument.h"

#include "formats/xml/XmlScanner.h"

namespace {

bool nameIs(const XmlScanner& parser, QLatin1StringView name)
{
    return parser.curName().compare(name, Qt::CaseInsensitive) == 0;
}

// "R0" and digits, then at most one letter: the only form the service gives its identifiers.
bool isServiceId(const QString& text)
{
    // The length test comes first, so that the loop may read positions 2 to 5: "R01235" and
    // "R01235A" pass, "R0123" is refused here.
    if (text.size() < 6 || text.size() > 7 || !text.startsWith(QLatin1StringView("R0")))
        return false;
    for (qsizetype i = 2; i < 6; ++i) {
        // QChar::isDigit also accepts digits of other scripts, so the code point test narrows it
        // to ASCII.
        if (!text.at(i).isDigit() || text.at(i).unicode() > 0x7f)
            return false;
    }
    return text.size() == 6 || (text.at(6).unicode() < 0x80 && text.at(6).isLetter());
}

void takeContent(const XmlScanner& parser, ServiceListItem& item)
{
    const QString& text = parser.curContent();
    if (nameIs(parser, QLatin1StringView("Name"))) {
        item.name = text;
    } else if (nameIs(parser, QLatin1StringView("ParentCode"))) {
        item.parentCode = text;
    } else if (nameIs(parser, QLatin1StringView("ISO_Num_Code"))) {
        bool ok = false;
        const int code = text.toInt(&ok);
        // Text that is not a number, or a number outside 1 to 999, becomes 0: "036" gives 36,
        // "1000" gives 0.
        item.isoNumCode = ok && code > 0 && code < 1000 ? code : 0;
    } else if (nameIs(parser, QLatin1StringView("ISO_Char_Code"))) {
        item.isoCharCode = text;
    }
}

} // namespace

std::optional<QList<ServiceListItem>> ReadCurrencyList(const QString& fileName, bool daily)
{
    XmlScanner parser;
    QList<ServiceListItem> items;
    std::optional<ServiceListItem> current;
    bool rootSeen = false;
    bool rootClosed = false;
    parser.loadFromFile(fileName);
    while (parser.scan()) {
        switch (parser.curPartType()) {
        case XmlScanner::Part::StartTag:
            if (!rootSeen) {
                if (!nameIs(parser, QLatin1StringView("Valuta")))
                    return std::nullopt;
                rootSeen = true;
            } else if (nameIs(parser, QLatin1StringView("Item"))) {
                const QString id = parser.attrValue(QStringLiteral("ID"));
                // Reset before the identifier is checked, so that the content of a refused element
                // cannot land in an item left open before it.
                current.reset();
                if (isServiceId(id)) {
                    current = ServiceListItem();
                    current->id = id;
                    current->daily = daily;
                }
            }
            break;
        case XmlScanner::Part::EmptyTag:
            if (!rootSeen) {
                if (!nameIs(parser, QLatin1StringView("Valuta")))
                    return std::nullopt;
                // A self-closed root is a complete list without items, so the result is an empty
                // list and not nullopt.
                rootSeen = rootClosed = true;
            }
            break;
        case XmlScanner::Part::EndTag:
            if (current && nameIs(parser, QLatin1StringView("Item"))) {
                items.append(*current);
                current.reset();
            } else if (nameIs(parser, QLatin1StringView("Valuta"))) {
                rootClosed = true;
            }
            break;
        case XmlScanner::Part::Content:
            if (current)
                takeContent(parser, *current);
            break;
        }
    }
    // A list cut off before its end is not the service's whole list.
    if (!rootSeen || !rootClosed)
        return std::nullopt;
    return items;
}
