#pragma once

#include <QDate>
#include <QList>
#include <QString>

// One cell of an exported table: the text the user sees, and for numbers and dates also the
// value behind it. Text formats write the text; a spreadsheet writes the value, so that the
// numbers and dates stay usable in formulas and sorting.
class ExportCell
{
public:
    enum class Kind
    {
        Text,
        Number,
        Date
    };

    ExportCell() = default;
    static ExportCell text(const QString& text);
    static ExportCell number(double value, const QString& text);
    static ExportCell date(const QDate& value, const QString& text);

    Kind kind() const { return m_kind; }
    const QString& text() const { return m_text; }
    double number() const { return m_number; }
    QDate date() const { return m_date; }

private:
    Kind m_kind = Kind::Text;
    QString m_text;
    double m_number = 0;
    QDate m_date;
};

struct ExportColumn
{
    QString title;
    // Excel number format code for the number and date cells of this column in a spreadsheet,
    // for instance `0.00" р."`; empty gives General for numbers and DD.MM.YYYY for dates.
    QString numberFormat;
};

// A title row and data rows. A row may hold fewer cells than there are columns (the rest are
// empty) or more (the table is as wide as its widest row, with untitled extra columns).
struct ExportTable
{
    // What the table shows, such as the currency's name: the HTML title, the sheet's name.
    QString caption;
    QList<ExportColumn> columns;
    QList<QList<ExportCell>> rows;

    int columnCount() const;
    // The title of column `column`, empty past the titled ones.
    QString title(int column) const;
    // The cell at `row`, `column`, an empty text cell where the row is shorter.
    ExportCell cell(int row, int column) const;
};
