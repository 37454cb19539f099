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

    QString m_text;
    QList<Term> m_terms;
    int m_keyLength = 0;
};
