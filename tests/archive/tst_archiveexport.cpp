/*
 * Saves the archive page's currency list with the page's save button and checks what lands on
 * disk, what the file dialog proposed and what the user was told. A test picks a currency, sets
 * the answers to the coming dialogs, clicks ToolButton8 and looks at the result. The answers come
 * before the click because the dialogs are modal and would hold the test. Plain text is compared
 * byte for byte; the other formats are read back through ExportFixture. File types are numbered
 * from 1, in the order of the dialog's filters.
 */
#include "ArchivePageFixture.h"
#include "ExportFixture.h"
#include "FileBytes.h"
#include "ModalAnswers.h"
#include "NamedChild.h"

#include <QFile>
#include <QJsonArray>
#include <QToolButton>

using namespace ModalAnswers;

namespace {

// The US dollar's rows sorted by rate downwards, as the grid shows them.
const QList<QStringList> DollarByRateDown{
    {"Дата", "Курс"},           {"15.02.2026", "31,5 р."},        {"10.01.2026", "30 р."},
    {"13.12.2026", "29,75 р."}, {"14.12.2026", "28,12345679 р."},
};

} // namespace

// QtTest runs the private slots as tests, with a slot ending in _data supplying the rows of its
// namesake. Helpers therefore stay outside the slots section, or they would run as tests
// themselves.
class TestArchiveExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyFormatReadBack_data();
    void everyFormatReadBack();
    void spreadsheetKeepsDatesAndNumbers_data();
    void spreadsheetKeepsDatesAndNumbers();
    void proposesTheCurrencyAndPeriod_data();
    void proposesTheCurrencyAndPeriod();
    void extensionRule_data();
    void extensionRule();
    void cancelSavesNothing();
    void replacingAFileIsAsked_data();
    void replacingAFileIsAsked();
    void emptyCurrencyGivesTitlesOnly();
    void unwritableFileChangesNothing();
    void closedListIsNotSaved();

private:
    // Loads the dollar, sorts by rate downwards and selects three rows: the file still gets all.
    void prepareDollar();
    // The folder is also the one the archive is open in, so a test that lists it has to filter out
    // the archive's own file.
    QString path(const QString& name) const { return f->dir.filePath(name); }

    // Exists only between init() and cleanup(); path() and prepareDollar() use it unchecked.
    std::unique_ptr<ArchivePageFixture> f;
};

// QtTest calls this before every data row too, so a file saved or a file type chosen in one row
// does not reach the next.
void TestArchiveExport::init()
{
    f = std::make_unique<ArchivePageFixture>();
    QVERIFY(f->archive.isOpen());
}

// Destroying the fixture also gives the clock its real date back and removes the folder with the
// files saved in it.
void TestArchiveExport::cleanup()
{
    f.reset();
}

// The order matters: the second click on the rate title turns the sort downwards, and only then is
// row 0 the rate 31.5. Select-all takes the four rows, and the Ctrl+click takes row 0 out again,
// which leaves three.
void TestArchiveExport::prepareDollar()
{
    f->pick(f->usd);
    f->clickTitle(1);
    f->clickTitle(1);
    namedChild<QAction>(*f->page, "acSelectAll")->trigger();
    f->clickRow(0, Qt::ControlModifier);
    QCOMPARE(namedChild<DataGrid>(*f->page, "dbArchive")->selectedRows().size(), 3);
}

// The row names tell which outside reader checks the format. Plain text needs none.
void TestArchiveExport::everyFormatReadBack_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("reader");
    QTest::newRow("text") << 1 << "";
    QTest::newRow("csv, python's csv module") << 2 << "csv";
    QTest::newRow("html, python's html.parser") << 3 << "html";
    QTest::newRow("rtf, unrtf") << 4 << "rtf";
}

void TestArchiveExport::everyFormatReadBack()
{
    QFETCH(int, filter);
    QFETCH(QString, reader);
    prepareDollar();
    FileDialogSeen seen;
    // The name is given without an extension, so the page has to add the one of the chosen type.
    answerFileDialog(filter, path(QStringLiteral("rates")), &seen);
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("Сохранить файл"));
    // The order of this list gives the filter numbers used throughout: 1 is text, 6 is xlsx. A
    // type inserted in the middle would shift the numbers in the data rows.
    QCOMPARE(seen.filters,
             (QStringList{"Файлы TXT (*.txt)", "Файлы CSV (*.csv)", "Файлы HTML (*.htm)", "Файлы RTF (*.rtf)",
                          "Файлы Microsoft Excel (*.xls)", "Файлы Excel 2007+ (*.xlsx)"}));
    // Nothing has been saved from this page yet, so the first type is proposed.
    QCOMPARE(seen.proposedFilter, 1);

    const QString extensions[] = {"txt", "csv", "htm", "rtf"};
    // Filter numbers start at 1 and the array at 0: filter 3 takes extensions[2], which gives
    // rates.htm.
    const QString file = path(QStringLiteral("rates.") + extensions[filter - 1]);
    QVERIFY(QFile::exists(file));
    if (reader.isEmpty()) {
        // The exact bytes fix the form: a tab between the cells, CR LF between the rows, none
        // after the last row, and no byte order mark in front.
        QCOMPARE(readAll(file), QStringLiteral("Дата\tКурс\r\n15.02.2026\t31,5 р.\r\n10.01.2026\t30 р.\r\n"
                                               "13.12.2026\t29,75 р.\r\n14.12.2026\t28,12345679 р.")
                                    .toUtf8());
        return;
    }
    const QJsonObject read = ExportFixture::readBack({reader, file});
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    // Four rows and the titles are expected although three rows are selected, and in the order on
    // screen, not in that of the archive file.
    QCOMPARE(ExportFixture::rows(read), DollarByRateDown);
    if (reader == QLatin1String("html"))
        QCOMPARE(read.value(QStringLiteral("charset")).toString().toLower(), QStringLiteral("utf-8"));
}

void TestArchiveExport::spreadsheetKeepsDatesAndNumbers_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("extension");
    QTest::newRow("Excel 97-2003, xlrd") << 5 << "xls";
    QTest::newRow("Excel 2007+, openpyxl") << 6 << "xlsx";
}

void TestArchiveExport::spreadsheetKeepsDatesAndNumbers()
{
    QFETCH(int, filter);
    QFETCH(QString, extension);
    prepareDollar();
    answerFileDialog(filter, path(QStringLiteral("rates")));
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    const QJsonObject read = ExportFixture::readBack({extension, path(QStringLiteral("rates.") + extension)});
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    // The reader's own log has to be empty: a workbook that opens with complaints fails here even
    // if its cells are right.
    QCOMPARE(read.value(QStringLiteral("log")).toString(), QString());
    QCOMPARE(read.value(QStringLiteral("sheet")).toString(), QStringLiteral("Доллар США"));
    // Each cell as type and value: the titles as text, dates as dates, rates as numbers.
    QList<QStringList> cells;
    for (const QStringList& row : ExportFixture::rows(read)) {
        QStringList typed;
        // A cell comes as fields parted by bars. The first two, type and value, are kept, and
        // whatever follows them is dropped.
        for (const QString& cell : row)
            typed.append(cell.section(u'|', 0, 1));
        cells.append(typed);
    }
    // Numbers as the reader's exact doubles: the rates the grid holds, rounded to eight places.
    const auto number = [](double value) {
        // Seventeen significant digits tell any two doubles apart, so a rate that is off in its
        // last bit shows as a difference.
        return QStringLiteral("number|") + QString::number(value, 'g', 17);
    };
    // The archive holds 28.123456789 for 14.12.2026, but the sheet gets the 28.12345679 of the
    // grid.
    QCOMPARE(cells, (QList<QStringList>{{"text|Дата", "text|Курс"},
                                        {"date|2026-02-15", number(31.5)},
                                        {"date|2026-01-10", number(30)},
                                        {"date|2026-12-13", number(29.75)},
                                        {"date|2026-12-14", number(28.12345679)}}));
}

// The name is kept when it ends in the letters of the type's extension, in either case and with or
// without the dot; otherwise dot and extension are appended and nothing is cut off. So "ratestxt"
// stays, while "rates.html", whose last three letters are "tml", becomes "rates.html.htm".
void TestArchiveExport::extensionRule_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("csv filter, no extension: .csv added") << 2 << "rates"
                                                          << "rates.csv";
    QTest::newRow("text filter, upper-case extension kept") << 1 << "rates.TXT"
                                                            << "rates.TXT";
    QTest::newRow("text filter, ending in txt without a dot") << 1 << "ratestxt"
                                                              << "ratestxt";
    QTest::newRow("excel filter, another extension: .xls added") << 5 << "rates.csv"
                                                                 << "rates.csv.xls";
    QTest::newRow("html filter, .html ends in tml: .htm added") << 3 << "rates.html"
                                                                << "rates.html.htm";
    QTest::newRow("excel 2007+ filter, extension kept") << 6 << "rates.XLSX"
                                                        << "rates.XLSX";
    QTest::newRow("excel 2007+ filter, .xls: .xlsx added") << 6 << "rates.xls"
                                                           << "rates.xls.xlsx";
}

void TestArchiveExport::extensionRule()
{
    QFETCH(int, filter);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    f->pick(f->usd);
    answerFileDialog(filter, path(typed));
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    QVERIFY(QFile::exists(path(saved)));
    // Exactly one file may carry the name: a second one under the name as typed would show up in
    // this list.
    QCOMPARE(QDir(f->dir.path()).entryList(QDir::Files).filter(QStringLiteral("rates")), QStringList{saved});

    // The next save proposes the folder and the file type chosen.
    FileDialogSeen seen;
    // An empty name cancels the dialog, so this second round only records what was proposed and
    // saves nothing.
    answerFileDialog(1, QString(), &seen);
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(QFileInfo(seen.proposedFile).absolutePath(), QFileInfo(path(saved)).absolutePath());
    QCOMPARE(seen.proposedFilter, filter);
}

// The period runs from the earliest date to the latest, whatever the order in the archive: the
// dollar's first stored rate is of 15.02.2026, yet the name starts with 2026-01-10. With no rates
// there is no period, and the code stands alone.
void TestArchiveExport::proposesTheCurrencyAndPeriod_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("the dollar's rates") << "USD"
                                        << "USD 2026-01-10–2026-12-14";
    QTest::newRow("a currency without rates") << "AUD"
                                              << "AUD";
}

void TestArchiveExport::proposesTheCurrencyAndPeriod()
{
    QFETCH(QString, code);
    QFETCH(QString, proposed);
    // A file saved before, elsewhere: its folder is proposed again, its name is not.
    QVERIFY(QDir(f->dir.path()).mkdir(QStringLiteral("saved")));
    // The euro is saved first, so a name left over from it would differ from both expected ones.
    f->pick(f->eur);
    answerFileDialog(1, path(QStringLiteral("saved/earlier.txt")));
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    QVERIFY(QFile::exists(path(QStringLiteral("saved/earlier.txt"))));

    f->pick(code == QLatin1String("USD") ? f->usd : f->aud);
    FileDialogSeen seen;
    answerFileDialog(1, QString(), &seen);
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    QVERIFY(seen.shown);
    QCOMPARE(QFileInfo(seen.proposedFile).fileName(), proposed);
    QCOMPARE(QFileInfo(seen.proposedFile).absolutePath(),
             QFileInfo(path(QStringLiteral("saved"))).absoluteFilePath());
}

void TestArchiveExport::cancelSavesNothing()
{
    f->pick(f->usd);
    answerFileDialog(1, QString());
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    // The pattern leaves out the archive's own file, which lies in the same folder.
    QCOMPARE(QDir(f->dir.path()).entryList({QStringLiteral("*.txt")}, QDir::Files), QStringList());
}

// With "old" typed, the dialog never sees the name old.txt; the clash appears only after the
// extension is added, and the page has to ask then as well.
void TestArchiveExport::replacingAFileIsAsked_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("replace");
    QTest::newRow("named whole, yes: replaced") << "old.txt" << true;
    QTest::newRow("named whole, no: kept") << "old.txt" << false;
    QTest::newRow("extension added, yes: replaced") << "old" << true;
    QTest::newRow("extension added, no: kept") << "old" << false;
}

void TestArchiveExport::replacingAFileIsAsked()
{
    QFETCH(QString, typed);
    QFETCH(bool, replace);
    const QString file = path(QStringLiteral("old.txt"));
    QVERIFY(ExportFixture::saveBytes(file, "old"));
    f->pick(f->eur);
    QString question;
    answerFileDialog(1, path(typed));
    answerNextMessageBox(replace ? QMessageBox::Yes : QMessageBox::No, &question);
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    // The question names the whole path with the extension added, also when only "old" was typed.
    QCOMPARE(question, QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(file));
    QCOMPARE(readAll(file),
             replace ? QStringLiteral("Дата\tКурс\r\n14.12.2026\t35 р.").toUtf8() : QByteArray("old"));
}

void TestArchiveExport::emptyCurrencyGivesTitlesOnly()
{
    f->pick(f->aud);
    answerFileDialog(1, path(QStringLiteral("empty")));
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    // With no rows the title line ends the file, without a line break.
    QCOMPARE(readAll(path(QStringLiteral("empty.txt"))), QStringLiteral("Дата\tКурс").toUtf8());
}

void TestArchiveExport::unwritableFileChangesNothing()
{
    prepareDollar();
    // The folder "missing" is never created, so the file cannot be opened for writing.
    const QString target = path(QStringLiteral("missing/rates.txt"));
    answerFileDialog(1, target);
    QString shown;
    answerNextMessageBox(QMessageBox::Ok, &shown);
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    // Only the beginning of the message is fixed; what follows the file name is left open.
    QVERIFY2(shown.startsWith(QStringLiteral("Не удалось сохранить файл «%1»").arg(target)),
             qPrintable(shown));
    QVERIFY(!QFile::exists(target));
    QCOMPARE(namedChild<MemoryTableModel>(*f->page, "taArchive")->rowCount(), 4);
    QCOMPARE(namedChild<DataGrid>(*f->page, "dbArchive")->selectedRows().size(), 3);
    // The archive still has the rate with its nine decimal places, not the eight of the grid.
    QCOMPARE(f->archived(f->usd, QDate(2026, 12, 14)), 28.123456789);

    // The page goes on working: the next save does its work.
    answerFileDialog(1, path(QStringLiteral("rates.txt")));
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    QVERIFY(QFile::exists(path(QStringLiteral("rates.txt"))));
}

void TestArchiveExport::closedListIsNotSaved()
{
    f->pick(f->usd);
    // The rate goes in through the lookup and not straight into the archive, because it is the
    // lookup's rateStored signal that makes the page close the dollar's list.
    QVERIFY(f->lookup.StoreRate(f->usd, QDate(2026, 12, 16), 28.25));
    // A name is ready for the file dialog too, so a page that saved after all would leave
    // closed.txt and fail the last check.
    answerFileDialog(1, path(QStringLiteral("closed")));
    QString shown;
    answerNextMessageBox(QMessageBox::Ok, &shown);
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("Список курсов не загружен: выберите валюту."));
    QVERIFY(!QFile::exists(path(QStringLiteral("closed.txt"))));
}

// The page is made of widgets and needs the application object this macro creates. The moc file is
// included below because the class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestArchiveExport)
#include "tst_archiveexport.moc"
