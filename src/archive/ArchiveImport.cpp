#include "archive/ArchiveImport.h"

#include "archive/ArchiveTable.h"
#include "catalogue/Catalogue.h"
#include "system/wholefile/FileErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>
#include <stdexcept>

namespace {

// Far above any list of rates: thirty years of daily rates take some 300 KB.
constexpr qint64 MaxFileSize = qint64(64) << 20;

// The fields of one CSV line: separated by ';' when the line has one outside quotes (the plain
// form), else by ','; double quotes enclose a field, doubled inside it.
QStringList fieldsOf(const QString& line)
{
    bool quoted = false;
    QChar separator = u',';
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u';' && !quoted)
            separator = u';';
    }
    QStringList fields{QString()};
    quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"') {
            if (quoted && i + 1 < line.size() && line.at(i + 1) == u'"') {
                fields.last() += c;
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            fields.append(QString());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

QDate dateFromText(const QString& text)
{
    const QDate russian = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    return russian.isValid() ? russian : QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Rates as the archive page keeps them: to eight places.
bool sameRate(double a, double b)
{
    return std::fabs(a - b) < 0.000000005;
}

} // namespace

double ArchiveImport::rateFromText(QString text)
{
    text = text.trimmed();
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
    const QByteArray bytes = file.read(MaxFileSize + 1);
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
    m_quotations.clear();
    m_badLines.clear();
    m_code.clear();
    if (bytes.contains('\0'))
        return fail(QStringLiteral("Файл не текстовый CSV в кодировке UTF-8 или windows-1251."));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Text that is not UTF-8 is the Russian code page of Windows, in which any byte is a letter.
    if (utf8.hasError()) {
        QStringDecoder windows1251("windows-1251");
        if (!windows1251.isValid())
            return fail(QStringLiteral("Файл не в кодировке UTF-8, а кодировки windows-1251 в системе нет."));
        text = windows1251.decode(bytes);
    }
    const QStringList lines = text.split(u'\n');
    const QRegularExpression letterCode(QStringLiteral("^[A-Za-z]{3}$"));
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        QString line = lines.at(number - 1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        QStringList fields = fieldsOf(line);
        // The history's lines name their currency between the date and the rate; all of the
        // file's lines name the same one.
        if (fields.size() == 3 && letterCode.match(fields.at(1).trimmed()).hasMatch()) {
            const QString code = fields.takeAt(1).trimmed().toUpper();
            if (m_code.isEmpty())
                m_code = code;
            else if (code != m_code)
                fields.clear();
        }
        const QDate date = fields.size() == 2 ? dateFromText(fields.at(0).trimmed()) : QDate();
        const double rate = fields.size() == 2 ? rateFromText(fields.at(1)) : 0;
        if (date.isValid() && rate > 0) {
            m_quotations.append({date, rate});
            continue;
        }
        // The title line of an export: words, no figures.
        const bool title = m_quotations.isEmpty() && m_badLines.isEmpty() &&
                           !line.contains(QRegularExpression(QStringLiteral("[0-9]")));
        if (!title)
            m_badLines.append(int(number));
    }
    if (m_quotations.isEmpty())
        return fail(QStringLiteral("В файле нет ни одной строки с датой и курсом."));
    return true;
}

bool ArchiveImport::checkCurrency(int index)
{
    const QString code = QString::fromLatin1(valutaInfo(index).CharCode);
    if (m_code.isEmpty() || m_code.compare(code, Qt::CaseInsensitive) == 0)
        return true;
    m_errorString = QStringLiteral("В файле курсы %1, а не %2.").arg(m_code, code);
    return false;
}

void ArchiveImport::compare(ArchiveTable& archive, int index)
{
    m_missing = 0;
    m_differing = 0;
    for (const Quotation& quotation : m_quotations) {
        if (!archive.LocateCurs(index, quotation.date))
            ++m_missing;
        else if (!sameRate(archive.curs(), quotation.rate))
            ++m_differing;
    }
}

void ArchiveImport::apply(ArchiveTable& archive, int index, bool replace)
{
    const auto existing = replace ? ArchiveTable::Existing::Replace : ArchiveTable::Existing::Keep;
    for (const Quotation& quotation : m_quotations) {
        const ArchiveTable::StoreResult result =
            archive.store(index, quotation.date, quotation.rate, existing);
        if (result.outcome == ArchiveTable::StoreResult::Outcome::Failed)
            throw std::runtime_error(result.error.toStdString());
    }
}
