#pragma once

#include "formats/dbf/DbfField.h"

#include <QList>
#include <QString>

// An index key expression in the dBase manner, over the fields of one table: terms joined by
// "+", each STR(numeric field, width), DTOS(date field) or a character or date field's name.
class DbfKeyExpression
{
public:
    static constexpr int MaxKeyLength = 16;

    // Throws std::runtime_error when the text is not such an expression over these fields or
    // the key would be longer than MaxKeyLength.
    DbfKeyExpression(const QString& text, const QList<DbfField>& fields);

    const QString& text() const { return m_text; }
    int keyLength() const { return m_keyLength; }
    // Whether the key's last term is DTOS(): its last eight bytes are "yyyymmdd" or blanks.
    bool endsWithDate() const { return !m_terms.isEmpty() && m_terms.last().kind == Term::Dtos; }
    // Writes the key of a record (deletion flag first) into `key` (keyLength() bytes).
    void keyOf(const char* record, char* key) const;
    // Whether the key of a record is `prefix` (keyLength() - 8 bytes) followed by the date of
    // Julian day `day`, as keyOf() and a comparison would say; a number written as a whole one,
    // as this program writes them, is compared without being read. Keys ending with a date only.
    bool hasDatedKey(const char* record, const char* prefix, qint32 day) const;

private:
    struct Term
    {
        enum Kind
        {
            Str,
            Dtos,
            Raw
        } kind;
        int offset;
        int fieldLength;
        int width;
    };

    // Writes one term's part of a record's key.
    static void writeTerm(const Term& term, const char* record, char* out);

    QString m_text;
    QList<Term> m_terms;
    int m_keyLength = 0;
};
