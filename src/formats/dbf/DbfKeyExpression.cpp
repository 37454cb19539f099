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

void DbfKeyExpression::keyOf(const char* record, char* key) const
{
    for (const Term& term : m_terms) {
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
        key += term.width;
    }
}
