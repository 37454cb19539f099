#include "archive/ArchiveImport.h"

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "system/wholefile/FileErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringTokenizer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// Far above any list of rates: thirty years of daily rates take some 300 KB.
constexpr qint64 MaxFileSize = qint64(64) << 20;

// The fields of one CSV line: separated by ';' when the line has one outside quotes (the plain
// form), else by ','; double quotes enclose a field, doubled inside it. A line without quotes is
// cut into views of itself; the fields of a quoted one are kept in `unquoted`.
QList<QStringView> fieldsOf(QStringView line, QStringList& unquoted)
{
    bool quoted = false;
    bool anyQuote = false;
    QChar separator = u',';
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            anyQuote = true;
        } else if (c == u';' && !quoted)
            separator = u';';
    }
    if (!anyQuote)
        return line.split(separator);
    unquoted = {QString()};
    quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (quoted && i + 1 < line.size() && line.at(i + 1) == u'"') {
                unquoted.last() += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            unquoted.append(QString());
        } else {
            unquoted.last() += c;
        }
    }
    return {unquoted.cbegin(), unquoted.cend()};
}

// The number of `count` ASCII digits at `at`; -1 when one is not a digit.
int digitsAt(QStringView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// dd.mm.yyyy or yyyy-mm-dd; read by hand, as a file holds as many dates as lines.
QDate dateFromText(QStringView text)
{
    if (text.size() != 10)
        return {};
    int day = -1, month = -1, year = -1;
    if (text[2] == u'.' && text[5] == u'.') {
        day = digitsAt(text, 0, 2);
        month = digitsAt(text, 3, 2);
        year = digitsAt(text, 6, 4);
    } else if (text[4] == u'-' && text[7] == u'-') {
        year = digitsAt(text, 0, 4);
        month = digitsAt(text, 5, 2);
        day = digitsAt(text, 8, 2);
    }
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(year, month, day);
}

// A rate of digits with at most one decimal point or comma, read without a copy of the text;
// nothing for any other form.
std::optional<double> plainRate(QStringView text)
{
    char digits[32];
    if (text.isEmpty() || text.size() > qsizetype(sizeof digits))
        return std::nullopt;
    qsizetype length = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits[length++] = char(u);
        else if (u == u'.' || u == u',')
            digits[length++] = '.';
        else
            return std::nullopt;
    }
    double rate = 0;
    const auto [end, error] = std::from_chars(digits, digits + length, rate);
    if (error != std::errc() || end != digits + length)
        return std::nullopt;
    return rate;
}

// Rates as the archive page keeps them: to eight places.
bool sameRate(double a, double b)
{
    // Half a unit of the eighth place, so differences that rounding to eight places brings in do
    // not count as another rate.
    return std::fabs(a - b) < 0.000000005;
}

} // namespace

double ArchiveImport::rateFromText(QStringView shown)
{
    if (const std::optional<double> plain = plainRate(shown.trimmed()))
        return ArchiveTable::isRate(*plain) ? *plain : 0;
    QString text = shown.trimmed().toString();
    if (text.endsWith(QStringLiteral("р.")))
        text.chop(2);
    text.remove(u' ');
    text.remove(QChar(0x00A0));
    text.remove(QChar(0x202F));
    text.replace(u',', u'.');
    bool ok = false;
    const double rate = text.toDouble(&ok);
    return ok && ArchiveTable::isRate(rate) ? rate : 0;
}

bool ArchiveImport::fail(const QString& message)
{
    m_errorString = message;
    m_quotations.clear();
    return false;
}

bool ArchiveImport::read(const QString& fileName)
{
    // Said in Russian before Qt's own English texts could say it; a pipe or a device is never
    // opened, as reading one may never end.
    const QFileInfo info(fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!info.exists())
        return fail(QStringLiteral("Файла «%1» нет.").arg(shown));
    if (!info.isFile())
        return fail(QStringLiteral("«%1» — не обычный файл.").arg(shown));
    if (!info.isReadable())
        return fail(QStringLiteral("Файл «%1» нельзя прочитать: нет прав.").arg(shown));
    if (info.size() > MaxFileSize)
        return fail(QStringLiteral("Файл «%1» слишком велик для списка курсов (больше %2 МБ).")
                        .arg(shown)
                        .arg(MaxFileSize >> 20));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Не удалось открыть файл «%1»: %2").arg(shown, fileErrorText(file)));
    // Room for the bytes the file holds, not for the largest file taken: a buffer of that size
    // would leave the allocator holding on to memory for the rest of the import. A file grown
    // since is read on to just past the limit.
    QByteArray bytes = file.read(qMin(info.size(), MaxFileSize) + 1);
    if (bytes.size() > info.size() && file.error() == QFileDevice::NoError)
        bytes += file.read(MaxFileSize + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(shown, fileErrorText(file)));
    if (bytes.size() > MaxFileSize)
        return fail(QStringLiteral("Файл «%1» слишком велик для списка курсов (больше %2 МБ).")
                        .arg(shown)
                        .arg(MaxFileSize >> 20));
    return parse(bytes);
}

bool ArchiveImport::parse(const QByteArray& bytes)
{
    m_errorString.clear();
    m_badLines.clear();
    m_code.clear();
    m_quotations.clear();
    if (bytes.contains('\0'))
        return fail(QStringLiteral("Файл не текстовый CSV в кодировке UTF-8 или windows-1251."));
    // A line with a rate takes a dozen bytes at least.
    m_quotations.reserve(qMin(bytes.count('\n') + 1, bytes.size() / 12 + 1));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Text that is not UTF-8 is the Russian code page of Windows, in which any byte is a letter.
    if (!parseLines(bytes, utf8)) {
        QStringDecoder windows1251("windows-1251");
        if (!windows1251.isValid())
            return fail(QStringLiteral("Файл не в кодировке UTF-8, а кодировки windows-1251 в системе нет."));
        m_badLines.clear();
        m_code.clear();
        m_quotations.clear();
        parseLines(bytes, windows1251);
    }
    if (m_quotations.isEmpty())
        return fail(QStringLiteral("В файле нет ни одной строки с датой и курсом."));
    return true;
}

bool ArchiveImport::parseLines(const QByteArray& bytes, QStringDecoder& decoder)
{
    // Decoded a piece of whole lines at a time, so that the text never lies in memory whole
    // beside the bytes; neither encoding has a '\n' byte inside a letter.
    constexpr qsizetype PieceBytes = 256 * 1024;
    QStringList unquoted;
    qsizetype number = 0;
    for (qsizetype from = 0; from < bytes.size();) {
        qsizetype to = bytes.indexOf('\n', qMin(from + PieceBytes, bytes.size() - 1));
        to = to < 0 ? bytes.size() : to + 1;
        const QString piece = decoder.decode(QByteArrayView(bytes).sliced(from, to - from));
        if (decoder.hasError())
            return false;
        from = to;
        QStringView text(piece);
        if (text.endsWith(u'\n'))
            text.chop(1);
        for (const QStringView line : QStringTokenizer(text, u'\n'))
            parseLine(line, ++number, unquoted);
    }
    return true;
}

void ArchiveImport::parseLine(QStringView line, qsizetype number, QStringList& unquoted)
{
    const auto isLetterCode = [](QStringView code) {
        return code.size() == 3 && std::all_of(code.begin(), code.end(), [](QChar c) {
                   return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
               });
    };
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (line.trimmed().isEmpty())
        return;
    QList<QStringView> fields = fieldsOf(line, unquoted);
    // The history's lines name their currency between the date and the rate; all of the file's
    // lines name the same one.
    if (fields.size() == 3 && isLetterCode(fields.at(1).trimmed())) {
        const QString code = fields.takeAt(1).trimmed().toString().toUpper();
        if (m_code.isEmpty())
            m_code = code;
        else if (code != m_code)
            fields.clear();
    }
    const QDate date = fields.size() == 2 ? dateFromText(fields.at(0).trimmed()) : QDate();
    const double rate = fields.size() == 2 ? rateFromText(fields.at(1)) : 0;
    if (date.isValid() && rate > 0) {
        m_quotations.append({date, rate});
        return;
    }
    // The title line of an export: words, no figures.
    const bool title = m_quotations.isEmpty() && m_badLines.isEmpty() &&
                       std::none_of(line.begin(), line.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!title)
        m_badLines.append(int(number));
}

bool ArchiveImport::checkCurrency(CatalogueIndex index)
{
    const QString code = QString::fromLatin1(valutaInfo(index).CharCode);
    if (m_code.isEmpty() || m_code.compare(code, Qt::CaseInsensitive) == 0)
        return true;
    m_errorString = QStringLiteral("В файле курсы %1, а не %2.").arg(m_code, code);
    return false;
}

bool ArchiveImport::compare(ArchiveTable& archive, CatalogueIndex index)
{
    m_missing = 0;
    m_differing = 0;
    // The archive's rates of the currency from its index alone, without a read of each record:
    // the first record of a date is the one a lookup finds.
    struct Archived
    {
        qint64 day;
        double rate;
    };
    std::vector<Archived> archived;
    const ArchiveRead walked = archive.forEachRecordOf(index, [&archived](QDate date, double curs) {
        if (date.isValid())
            archived.push_back({date.toJulianDay(), curs});
    });
    if (!walked.isOk()) {
        m_errorString = walked.message();
        return false;
    }
    const auto byDay = [](const Archived& a, const Archived& b) { return a.day < b.day; };
    std::stable_sort(archived.begin(), archived.end(), byDay);
    archived.erase(std::unique(archived.begin(), archived.end(),
                               [](const Archived& a, const Archived& b) { return a.day == b.day; }),
                   archived.end());
    for (const Quotation& quotation : m_quotations) {
        const Archived wanted{quotation.date.toJulianDay(), 0};
        const auto found = std::lower_bound(archived.begin(), archived.end(), wanted, byDay);
        if (found == archived.end() || found->day != wanted.day)
            ++m_missing;
        else if (!sameRate(found->rate, quotation.rate))
            ++m_differing;
    }
    return true;
}

bool ArchiveImport::apply(ArchiveTable& archive, CatalogueIndex index, bool replace)
{
    const ArchiveTable::StoreResult result = archive.store(
        index, m_quotations, replace ? ArchiveTable::Existing::Replace : ArchiveTable::Existing::Keep);
    if (result.outcome != ArchiveTable::StoreResult::Outcome::Failed)
        return true;
    m_errorString = result.error;
    return false;
}
