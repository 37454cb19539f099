#include "formats/dbf/DbfKeyExpression.h"

#include "formats/dbf/DbfValue.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(
        QStringLiteral("Неверное ключевое выражение индекса «%1».").arg(text).toStdString());
}

const DbfField* findField(const QList<DbfField>& fields, const QString& name)
{
    for (const DbfField& field : fields) {
        if (QString::fromLatin1(field.name).compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    }
    return nullptr;
}

} // namespace

DbfKeyExpression::DbfKeyExpression(const QString& text, const QList<DbfField>& fields) : m_text(text)
{
    static const QRegularExpression strTerm(QStringLiteral(R"(^\s*STR\s*\(\s*(\w+)\s*,\s*(\d+)\s*\)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression dtosTerm(QStringLiteral(R"(^\s*DTOS\s*\(\s*(\w+)\s*\)\s*$)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression nameTerm(QStringLiteral(R"(^\s*(\w+)\s*$)"));

    for (const QString& part : text.split(u'+')) {
        Term term{};
        QRegularExpressionMatch match;
        const DbfField* field = nullptr;
        if ((match = strTerm.match(part)).hasMatch()) {
            field = findField(fields, match.captured(1));
            if (!field || (field->type != 'N' && field->type != 'F'))
                fail(text);
            term = {Term::Str, field->offset, field->length, match.captured(2).toInt()};
            if (term.width < 1)
                fail(text);
        } else if ((match = dtosTerm.match(part)).hasMatch()) {
            field = findField(fields, match.captured(1));
            if (!field || field->type != 'D')
                fail(text);
            term = {Term::Dtos, field->offset, field->length, 8};
        } else if ((match = nameTerm.match(part)).hasMatch()) {
            field = findField(fields, match.captured(1));
            if (!field || (field->type != 'C' && field->type != 'D'))
                fail(text);
            term = {Term::Raw, field->offset, field->length, field->length};
        } else {
            fail(text);
        }
        m_keyLength += term.width;
        if (m_keyLength > MaxKeyLength)
            fail(text);
        m_terms.append(term);
    }
}

void DbfKeyExpression::writeTerm(const Term& term, const char* record, char* key)
{
    const char* bytes = record + term.offset;
    switch (term.kind) {
    case Term::Str: {
        // A whole number right-aligned in the width, rounded half away from zero; asterisks
        // when it does not fit, as dBase's STR() writes them.
        const double value = std::round(DbfValue::parseNumber(bytes, term.fieldLength).value_or(0));
        // Digits written from the right, the sign before them: one key for every record
        // when an index is built.
        char text[24];
        int at = sizeof text;
        if (std::fabs(value) < 1e18) {
            const bool negative = value < 0;
            quint64 magnitude = quint64(std::fabs(value));
            do {
                text[--at] = char('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude > 0);
            if (negative)
                text[--at] = '-';
        }
        const int length = at == int(sizeof text) ? 99 : int(sizeof text) - at;
        if (length > term.width) {
            memset(key, '*', size_t(term.width));
        } else {
            memset(key, ' ', size_t(term.width - length));
            memcpy(key + term.width - length, text + at, size_t(length));
        }
        break;
    }
    case Term::Dtos:
        if (DbfValue::julianDay(bytes))
            memcpy(key, bytes, 8);
        else
            memset(key, ' ', 8);
        break;
    case Term::Raw:
        memcpy(key, bytes, size_t(term.width));
        break;
    }
}

void DbfKeyExpression::keyOf(const char* record, char* key) const
{
    for (const Term& term : m_terms) {
        writeTerm(term, record, key);
        key += term.width;
    }
}

namespace {

bool isBlankByte(char c)
{
    return c == ' ' || c == '\0';
}

// Whether numeric field bytes hold the whole number that STR() writes as `text` (`width` bytes,
// right-aligned), in the form this program writes it: blanks, the same sign and digits, then at
// most a point and zeros. False says nothing: the field may hold the number in another form.
bool holdsWholeNumber(const char* bytes, int length, const char* text, int width)
{
    int t = 0;
    while (t < width && text[t] == ' ')
        ++t;
    const int digitsAt = t < width && text[t] == '-' ? t + 1 : t;
    // STR()'s own text only: digits without a leading zero (but "0"). A dated key's prefix has at
    // most eight bytes, so that the field's reading of them is exact.
    if (digitsAt == width || (text[digitsAt] == '0' && (digitsAt + 1 < width || digitsAt > t)))
        return false;
    for (int i = digitsAt; i < width; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    int at = 0;
    while (at < length && isBlankByte(bytes[at]))
        ++at;
    if (length - at < width - t || memcmp(bytes + at, text + t, size_t(width - t)) != 0)
        return false;
    at += width - t;
    if (at < length && bytes[at] == '.') {
        ++at;
        while (at < length && bytes[at] == '0')
            ++at;
    }
    while (at < length && isBlankByte(bytes[at]))
        ++at;
    return at == length;
}

} // namespace

bool DbfKeyExpression::hasDatedKey(const char* record, const char* prefix, qint32 day) const
{
    for (qsizetype i = 0; i + 1 < m_terms.size(); ++i) {
        const Term& term = m_terms[i];
        if (term.kind == Term::Raw) {
            if (memcmp(record + term.offset, prefix, size_t(term.width)) != 0)
                return false;
        } else if (term.kind != Term::Str ||
                   !holdsWholeNumber(record + term.offset, term.fieldLength, prefix, term.width)) {
            char part[MaxKeyLength];
            writeTerm(term, record, part);
            if (memcmp(part, prefix, size_t(term.width)) != 0)
                return false;
        }
        prefix += term.width;
    }
    return DbfValue::julianDay(record + m_terms.last().offset) == day;
}
