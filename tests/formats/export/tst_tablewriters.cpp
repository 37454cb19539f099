/*
 * Tests the table writers in two ways: by exact bytes for plain text and CSV, and by reading the
 * files back with independent Python readers for the others and for CSV too. Most tests take the
 * table from ExportFixture, render it, save it in a shared temporary folder and compare what the
 * reader saw. Further tests probe the limits of the spreadsheet formats, the compound file that
 * wraps a stream, devices that cannot be written, and saving over an existing file. Writers report
 * failure by throwing std::runtime_error, while saveTableToFile returns a message that is empty on
 * success.
 */
#include "ExportFixture.h"
#include "FileBytes.h"
#include "formats/export/CompoundFile.h"
#include "formats/export/TableFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <limits>
#include <stdexcept>

using namespace ExportFixture;

class TestTableWriters : public QObject
{
    Q_OBJECT

private slots:
    void plainTextBytes_data();
    void plainTextBytes();
    void htmlReadBack();
    void rtfReadBack();
    void spreadsheetReadBack_data();
    void spreadsheetReadBack();
    void xlsKeepsWhatExcelCannotHoldAsText();
    void xlsManyRowsAndLongStrings();
    void xlsxBeyondTheOldRowLimit();
    void spreadsheetTooLarge_data();
    void spreadsheetTooLarge();
    void compoundFileStream_data();
    void compoundFileStream();
    void unwritableDeviceFails_data();
    void unwritableDeviceFails();
    void saveTableToFileReplacesWholeFile();
    void saveTableToFileFailureKeepsOldFile();

private:
    QJsonObject readFile(const QString& kind, ExportFormat format, const ExportTable& table);

    // Shared by the tests and removed with the object. Files of the same kind overwrite one
    // another, so a test must read its file before another one is written.
    QTemporaryDir m_dir;
};

// Takes a table the whole way: rendered, saved as table.<kind>, read by the script. `kind` is both
// the file's suffix and the script's first argument, which tells it what to read. A failed save is
// reported under "error" as well, so callers need a single check.
QJsonObject TestTableWriters::readFile(const QString& kind, ExportFormat format, const ExportTable& table)
{
    const QString path = m_dir.filePath(QStringLiteral("table.") + kind);
    if (!saveBytes(path, render(format, table)))
        return {{QStringLiteral("error"), QStringLiteral("cannot write ") + path}};
    return readBack({kind, path});
}

void TestTableWriters::plainTextBytes_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<ExportTable>("table");
    QTest::addColumn<QByteArray>("expected");

    // The last line shows how a short row is filled up: an empty date, the text for NaN and a
    // missing cell still give two tabs for three columns.
    QTest::newRow(
        "text: tab between cells, CR LF between lines, none at the end; tab and line break in a cell "
        "become spaces")
        << ExportFormat::Text << table()
        << QByteArray("Дата\tКурс\tПримечание, \"ЦБ\"\r\n"
                      "14.12.2026\t31,5 р.\tКурс \"ЦБ\", с запятой\r\n"
                      "01.01.2000\t1234,5678 р.\tдве строки и таб; Ёё € ω {\\} <b>&amp;\r\n"
                      "\tн/д\t");
    // The line break inside a cell stays a bare LF between the quotes, while records end in CR LF.
    // "31,5 р." is quoted only because of its decimal comma.
    QTest::newRow("csv: fields with commas, quotes or line breaks quoted, quotes doubled, every record ended")
        << ExportFormat::Csv << table()
        << QByteArray("Дата,Курс,\"Примечание, \"\"ЦБ\"\"\"\r\n"
                      "14.12.2026,\"31,5 р.\",\"Курс \"\"ЦБ\"\", с запятой\"\r\n"
                      "01.01.2000,\"1234,5678 р.\",\"две\nстроки\tи таб; Ёё € ω {\\} <b>&amp;\"\r\n"
                      ",н/д,\r\n");

    ExportTable titlesOnly;
    titlesOnly.columns = {{QStringLiteral("Дата"), {}}, {QStringLiteral("Курс"), {}}};
    QTest::newRow("text: titles only") << ExportFormat::Text << titlesOnly << QByteArray("Дата\tКурс");
    QTest::newRow("csv: titles only") << ExportFormat::Csv << titlesOnly << QByteArray("Дата,Курс\r\n");

    ExportTable oneColumn;
    oneColumn.columns = {{QStringLiteral("Курс"), {}}};
    oneColumn.rows = {{ExportCell::text(QString())}, {ExportCell::text(QStringLiteral("1"))}};
    // Without the quotes the record would be an empty line, which CSV readers commonly skip.
    QTest::newRow("csv: a lone empty field is quoted so the record is not lost")
        << ExportFormat::Csv << oneColumn << QByteArray("Курс\r\n\"\"\r\n1\r\n");

    ExportTable wideRow;
    wideRow.columns = {{QStringLiteral("A"), {}}};
    wideRow.rows = {{ExportCell::text(QStringLiteral("1")), ExportCell::text(QStringLiteral("2"))}};
    // The column count follows the widest row, so the title line gets an empty second title and
    // ends in a tab.
    QTest::newRow("text: a row wider than the titles keeps its cells")
        << ExportFormat::Text << wideRow << QByteArray("A\t\r\n1\t2");
}

void TestTableWriters::plainTextBytes()
{
    QFETCH(ExportFormat, format);
    QFETCH(ExportTable, table);
    QFETCH(QByteArray, expected);

    const QByteArray bytes = render(format, table);
    QCOMPARE(bytes, expected);
    // Three columns pick out the CSV row that uses the fixture's table; the smaller tables are
    // compared by bytes alone.
    if (format == ExportFormat::Csv && table.columnCount() == 3) {
        const QJsonObject read = readFile(QStringLiteral("csv"), format, table);
        QVERIFY2(!read.contains(QStringLiteral("error")),
                 qPrintable(read.value(QStringLiteral("error")).toString()));
        QCOMPARE(rows(read), displayed(table));
    }
}

void TestTableWriters::htmlReadBack()
{
    const QJsonObject read = readFile(QStringLiteral("html"), ExportFormat::Html, table());
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    QCOMPARE(read.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    QCOMPARE(read.value(QStringLiteral("title")).toString(), QStringLiteral("Доллар США"));
    // One cell holds a tag and an entity as literal text. They come back unchanged only if the
    // writer escapes them; otherwise the reader would take them for markup.
    QCOMPARE(rows(read), displayed(table()));
}

void TestTableWriters::rtfReadBack()
{
    // The bytes are checked apart from the reading, because the rows read back show only decoded
    // text and not how it was stored.
    const QByteArray rtf = render(ExportFormat::Rtf, table());
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
    // The cast matters where char is signed: a byte such as 0xC4 would be -60 there and pass the
    // comparison.
    QVERIFY2(std::all_of(rtf.begin(), rtf.end(), [](char c) { return uchar(c) < 0x80; }),
             "RTF is 7-bit text: everything else is escaped");

    const QJsonObject read = readFile(QStringLiteral("rtf"), ExportFormat::Rtf, table());
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    QCOMPARE(rows(read), displayed(table()));
}

void TestTableWriters::spreadsheetReadBack_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("xls, xlrd") << "xls" << ExportFormat::Xls;
    QTest::newRow("xlsx, openpyxl") << "xlsx" << ExportFormat::Xlsx;
}

void TestTableWriters::spreadsheetReadBack()
{
    QFETCH(QString, kind);
    QFETCH(ExportFormat, format);
    const QJsonObject read = readFile(kind, format, table());
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    // Anything the reader logged about the file fails the test, even if the cells came out right.
    QCOMPARE(read.value(QStringLiteral("log")).toString(), QString());
    QCOMPARE(read.value(QStringLiteral("sheets")).toInt(), 1);
    QCOMPARE(read.value(QStringLiteral("sheet")).toString(), QStringLiteral("Доллар США"));
    // Titles are bold and stay General even over a column with its own number format. Dates get
    // DD.MM.YYYY although their column names no format. NaN is stored as its displayed text and
    // loses the column's format; the null date and the missing cell are both empty.
    const QList<QStringList> expected{
        {"text|Дата|General|bold", "text|Курс|General|bold", "text|Примечание, \"ЦБ\"|General|bold"},
        {"date|2026-12-14|DD.MM.YYYY|plain", "number|31.5|General\" р.\"|plain",
         "text|Курс \"ЦБ\", с запятой|General|plain"},
        {"date|2000-01-01|DD.MM.YYYY|plain", "number|1234.5678|General\" р.\"|plain",
         "text|две\nстроки\tи таб; Ёё € ω {\\} <b>&amp;|General|plain"},
        {"empty||General|plain", "text|н/д|General|plain", "empty||General|plain"},
    };
    QCOMPARE(rows(read), expected);
}

void TestTableWriters::xlsKeepsWhatExcelCannotHoldAsText()
{
    ExportTable edges;
    // Characters that a sheet name may not contain are dropped, as are the apostrophes at both
    // ends, which leaves "Курс USD".
    edges.caption = QStringLiteral("'Курс: [USD]/?*'");
    edges.columns = {{QStringLiteral("Значение"), {}}};
    // Excel counts a 29 February 1900 that never was, so its day numbers match the calendar only
    // from 1 March 1900, number 61. The day before is therefore kept as text, and 31 December 9999
    // is the last date Excel can hold. Infinity has no cell value and falls back to its text too.
    // In the last row both CR LF and a lone CR become LF.
    edges.rows = {
        {ExportCell::date(QDate(1900, 2, 28), QStringLiteral("28.02.1900"))},
        {ExportCell::date(QDate(1900, 3, 1), QStringLiteral("01.03.1900"))},
        {ExportCell::date(QDate(9999, 12, 31), QStringLiteral("31.12.9999"))},
        {ExportCell::number(std::numeric_limits<double>::infinity(), QStringLiteral("∞"))},
        {ExportCell::number(-0.125, QStringLiteral("-0,125"))},
        {ExportCell::text(QStringLiteral("CR LF\r\nи CR\rстали LF"))},
    };
    const QJsonObject read = readFile(QStringLiteral("xls"), ExportFormat::Xls, edges);
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    QCOMPARE(read.value(QStringLiteral("sheet")).toString(), QStringLiteral("Курс USD"));
    const QList<QStringList> expected{
        {"text|Значение|General|bold"},
        {"text|28.02.1900|General|plain"},
        {"date|1900-03-01|DD.MM.YYYY|plain"},
        {"date|9999-12-31|DD.MM.YYYY|plain"},
        {"text|∞|General|plain"},
        {"number|-0.125|General|plain"},
        {"text|CR LF\nи CR\nстали LF|General|plain"},
    };
    QCOMPARE(rows(read), expected);
}

void TestTableWriters::xlsManyRowsAndLongStrings()
{
    // Thousands of distinct strings and a few longer than a record make the string table run
    // over many CONTINUE records and split strings between them; the rows span many blocks.
    ExportTable big;
    big.caption = QStringLiteral("Большая таблица");
    big.columns = {{QStringLiteral("№"), {}}, {QStringLiteral("Текст"), {}}};
    QList<QStringList> expected{{"text|№|General|bold", "text|Текст|General|bold"}};
    for (int i = 0; i < 3000; ++i) {
        QString text = QStringLiteral("Строка %1 ").arg(i);
        // Rows 7, 1007 and 2007 get 5007, 6007 and 7007 extra letters. At two bytes a letter even
        // the shortest exceeds the 8224 bytes that a BIFF8 record can hold.
        if (i % 1000 == 7)
            text += QString(5000 + i, QChar(u'ж'));
        // The last row replaces its text with 32 767 characters, the most a cell can hold;
        // spreadsheetTooLarge covers one more.
        if (i == 2999)
            text = QString(32767, QChar(u'я'));
        big.rows.append({ExportCell::number(i, QString::number(i)), ExportCell::text(text)});
        expected.append(
            {QStringLiteral("number|%1|General|plain").arg(i), "text|" + text + "|General|plain"});
    }
    const QJsonObject read = readFile(QStringLiteral("xls"), ExportFormat::Xls, big);
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    QCOMPARE(read.value(QStringLiteral("log")).toString(), QString());
    const QList<QStringList> actual = rows(read);
    // The sizes must match first, or at(row) below could run past the end.
    QCOMPARE(actual.size(), expected.size());
    // Compared row by row so that a failure names the row; the strings are too long to be useful
    // in a message.
    for (qsizetype row = 0; row < expected.size(); ++row)
        QVERIFY2(actual.at(row) == expected.at(row), qPrintable(QStringLiteral("row %1").arg(row)));
}

void TestTableWriters::xlsxBeyondTheOldRowLimit()
{
    // Thirty years of daily rates and more: past the 65 536 rows of a BIFF8 sheet.
    ExportTable big;
    big.caption = QStringLiteral("Доллар США");
    big.columns = {{QStringLiteral("Дата"), {}}, {QStringLiteral("Курс"), QStringLiteral("General\" р.\"")}};
    // The displayed texts are left empty, so the values read back can come only from the stored
    // dates and numbers.
    for (int i = 0; i < 70000; ++i)
        big.rows.append({ExportCell::date(QDate(1992, 7, 1).addDays(i), QString()),
                         ExportCell::number(1 + i / 1000.0, QString())});
    const QJsonObject read = readFile(QStringLiteral("xlsx"), ExportFormat::Xlsx, big);
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    const QList<QStringList> actual = rows(read);
    // 70 000 rows and the titles.
    QCOMPARE(actual.size(), 70001);
    // The last row has i = 69999: a date in February 2184 and 1 + 69.999. The nearest double to
    // 70.999 shows as 70.998999999999995 when printed with 17 digits.
    QCOMPARE(actual.last(), (QStringList{"date|" + QDate(1992, 7, 1).addDays(69999).toString(Qt::ISODate) +
                                             "|DD.MM.YYYY|plain",
                                         "number|70.998999999999995|General\" р.\"|plain"}));
}

// Each case is one past a limit: 65 536 rows and 256 columns for xls, 16 384 columns for xlsx, 32
// 767 characters in a cell for both.
void TestTableWriters::spreadsheetTooLarge_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<ExportTable>("table");

    ExportTable rows;
    rows.columns = {{QStringLiteral("Курс"), {}}};
    // The rows alone would fit; the title line makes them 65 537.
    rows.rows.fill({ExportCell::number(1, QStringLiteral("1"))}, 65536);
    QTest::newRow("xls: 65 536 rows and the titles") << ExportFormat::Xls << rows;

    ExportTable columns;
    columns.columns.fill({QStringLiteral("Курс"), {}}, 257);
    QTest::newRow("xls: 257 columns") << ExportFormat::Xls << columns;

    ExportTable longText;
    longText.columns = {{QStringLiteral("Текст"), {}}};
    longText.rows = {{ExportCell::text(QString(32768, QChar(u'я')))}};
    QTest::newRow("xls: 32 768 characters in a cell") << ExportFormat::Xls << longText;
    QTest::newRow("xlsx: 32 768 characters in a cell") << ExportFormat::Xlsx << longText;

    ExportTable wide;
    wide.columns.fill({QStringLiteral("Курс"), {}}, 16385);
    QTest::newRow("xlsx: 16 385 columns") << ExportFormat::Xlsx << wide;
}

void TestTableWriters::spreadsheetTooLarge()
{
    QFETCH(ExportFormat, format);
    QFETCH(ExportTable, table);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TableWriter::create(format)->write(table, buffer));
    // The writer has to refuse before its first byte reaches the device, so that no half-written
    // workbook is left behind.
    QCOMPARE(buffer.size(), 0);
}

void TestTableWriters::compoundFileStream_data()
{
    QTest::addColumn<int>("size");
    // Streams under 4096 bytes would belong in the compound format's separate area of small
    // sectors; padding keeps them in ordinary ones.
    QTest::newRow("short stream, padded to 4096 bytes") << 100;
    QTest::newRow("exactly 4096 bytes") << 4096;
    QTest::newRow("one byte into a further sector") << 4097;
    // More than 109 allocation-table sectors: the header's list overflows into DIFAT sectors.
    QTest::newRow("8 MB, allocation table listed in DIFAT sectors") << 8 * 1024 * 1024;
}

void TestTableWriters::compoundFileStream()
{
    QFETCH(int, size);
    QByteArray stream(size, '\0');
    // i * 7 alone repeats every 256 bytes and would make all sectors alike. The slow i / 511 term
    // shifts the pattern, so neighbouring sectors differ and a swapped pair changes the hash.
    for (int i = 0; i < size; ++i)
        stream[i] = char((i * 7 + i / 511) & 0xFF);
    const QByteArray file = CompoundFile::withStream(QStringLiteral("Workbook"), stream);
    const QString path = m_dir.filePath(QStringLiteral("compound.bin"));
    QVERIFY(saveBytes(path, file));

    const QJsonObject read = readBack({QStringLiteral("ole"), path, QStringLiteral("Workbook")});
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    QCOMPARE(read.value(QStringLiteral("log")).toString(), QString());
    // At least 4096 bytes, then rounded up to whole sectors: 100 and 4096 both give 4096, and 4097
    // gives 4608.
    const qsizetype padded = (std::max(size, 4096) + 511) / 512 * 512;
    QCOMPARE(read.value(QStringLiteral("length")).toInteger(), padded);
    // The padding is compared as well, and it must be zeros.
    const QByteArray expected = stream + QByteArray(padded - size, '\0');
    // Comparing digests keeps megabytes of stream out of the script's JSON answer.
    QCOMPARE(read.value(QStringLiteral("sha256")).toString().toLatin1(),
             QCryptographicHash::hash(expected, QCryptographicHash::Sha256).toHex());
}

void TestTableWriters::unwritableDeviceFails_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<bool>("openReadOnly");
    const std::pair<const char*, ExportFormat> formats[] = {
        {"text", ExportFormat::Text}, {"csv", ExportFormat::Csv}, {"html", ExportFormat::Html},
        {"rtf", ExportFormat::Rtf},   {"xls", ExportFormat::Xls}, {"xlsx", ExportFormat::Xlsx}};
    for (const auto& [name, format] : formats) {
        QTest::addRow("%s, device not open", name) << format << false;
        QTest::addRow("%s, device open for reading", name) << format << true;
    }
}

void TestTableWriters::unwritableDeviceFails()
{
    QFETCH(ExportFormat, format);
    QFETCH(bool, openReadOnly);
    QByteArray contents("old");
    // The buffer works directly on `contents`, so a write that got through would show in the last
    // comparison.
    QBuffer buffer(&contents);
    if (openReadOnly)
        buffer.open(QIODevice::ReadOnly);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, TableWriter::create(format)->write(table(), buffer));
    QCOMPARE(contents, QByteArray("old"));
}

void TestTableWriters::saveTableToFileReplacesWholeFile()
{
    const QString path = m_dir.filePath(QStringLiteral("rates.txt"));
    // Longer than the exported table, so that leftovers of the old file would show after the new
    // text.
    QVERIFY(saveBytes(path, QByteArray(10000, 'x')));
    QCOMPARE(saveTableToFile(path, ExportFormat::Text, table()), QString());
    QCOMPARE(readAll(path), render(ExportFormat::Text, table()));
}

void TestTableWriters::saveTableToFileFailureKeepsOldFile()
{
    // A folder of its own, because the listing at the end must not see files of other tests.
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("missing/rates.csv"));
    const QString error = saveTableToFile(missingFolder, ExportFormat::Csv, table());
    QVERIFY2(error.contains(QStringLiteral("rates.csv")), qPrintable(error));
    QVERIFY(!QFile::exists(missingFolder));

    // A table that does not fit a sheet fails after the file was opened: the old one stays.
    const QString path = dir.filePath(QStringLiteral("rates.xls"));
    QVERIFY(saveBytes(path, "old workbook"));
    ExportTable tooWide;
    // More than the 256 columns of an xls sheet, so the writer throws and saveTableToFile has to
    // turn that into a message.
    tooWide.columns.fill({QStringLiteral("Курс"), {}}, 300);
    const QString tooWideError = saveTableToFile(path, ExportFormat::Xls, tooWide);
    QVERIFY2(tooWideError.contains(QStringLiteral("Excel")), qPrintable(tooWideError));
    QCOMPARE(readAll(path), QByteArray("old workbook"));
    // Hidden files are listed too, so a temporary file left over from the failed save would be
    // noticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("rates.xls")});
}

// The main function creates a QCoreApplication, so the tests need no display. The moc file has to
// be included here because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTableWriters)
#include "tst_tablewriters.moc"
