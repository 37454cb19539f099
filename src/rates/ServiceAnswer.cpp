/*
 * Checks a downloaded document before its rates are looked for and words the first problem found.
 * A look at the opening bytes catches ordinary web pages, then one pass through the XML checks
 * that it is well formed and gathers the text of the root element, which is compared last with the
 * service's error message.
 */
#include "rates/ServiceAnswer.h"

#include "system/wholefile/FileErrorText.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

bool looksLikeWebPage(const QByteArray& head)
{
    // Leading whitespace goes before the cut to 64 bytes, so blank lines ahead of the tag do not
    // hide it.
    const QByteArray start = head.trimmed().left(64).toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

// The reader's own texts are English; its error code and position say what is wrong.
QString xmlErrorText(const QXmlStreamReader& reader)
{
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("он оборван");
    return QStringLiteral("в строке %1, позиции %2 он не по правилам XML")
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
}

} // namespace

QString serviceAnswerProblem(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("документ сервиса не читается: %1").arg(fileErrorText(file));
    // peek leaves the file position alone, so the XML reader below still starts at the first byte.
    if (looksLikeWebPage(file.peek(1024)))
        return QStringLiteral(
            "вместо данных пришла веб-страница (проверка на робота или страница прокси-сервера)");
    QXmlStreamReader reader(&file);
    int depth = 0;
    QString rootText;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Catches a page whose html tag comes after an XML declaration or a comment, which the
            // check of the first bytes misses. Only the root is tested.
            if (!rootSeen && reader.name().compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
                return QStringLiteral(
                    "вместо данных пришла веб-страница (проверка на робота или страница прокси-сервера)");
            rootSeen = true;
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Depth 1 is text directly inside the root; text of nested elements is left out.
            if (depth == 1)
                rootText += reader.text();
            break;
        default:
            break;
        }
    }
    // atEnd is also true after an error, so the loop ends there too. An empty file has no root and
    // is reported as holding no data, not as cut off.
    if (reader.hasError() || !rootSeen)
        return QStringLiteral("документ сервиса не читается: %1")
            .arg(rootSeen ? xmlErrorText(reader) : QStringLiteral("в нём нет данных"));
    if (rootText.simplified().compare(QLatin1String("Error in parameters"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("сервис ответил «Error in parameters»: он не принял запрос");
    return {};
}
