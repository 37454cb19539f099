/*
 * Checks how rates are read from a text file and brought into the archive. One part feeds bytes
 * straight to ArchiveImport::parse; the rest triggers the page's acImport action with prepared
 * dialog answers and then compares the messages, the list on the page and the archive file.
 * Records are read with Python's dbfread, independently of the program's own table code, after the
 * archive has been closed. Refused, cancelled and failed imports have to leave the archive exactly
 * as it was.
 */
#include "ArchivePageFixture.h"
#include "FileBytes.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "SmallDisk.h"
#include "archive/ArchiveImport.h"
#include "widgets/MemoryTableModel.h"

#include <QAction>
#include <QFile>
#include <QProcess>
#include <QToolButton>

using namespace ModalAnswers;

namespace {

// The records of a currency (ISO number) in an archive file, as dbfread reads them; the rates
// rounded to `places` when given.
QStringList dbfRecords(const QString& archive, int valutaId, int places = -1)
{
    // A negative `places` switches rounding off in the script. Rates are printed with repr, so a
    // whole one reads "30.0", and the expected records have to be written that way.
    QProcess reader;
    reader.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import sys, dbfread\n"
             "for r in dbfread.DBF(sys.argv[1]):\n"
             "    if int(r['VALUTAID']) == int(sys.argv[2]):\n"
             "        c = r['CURS'] if int(sys.argv[3]) < 0 else round(r['CURS'], int(sys.argv[3]))\n"
             "        print(r['CURSDATE'].isoformat(), repr(c))\n"),
         archive, QString::number(valutaId), QString::number(places)});
    // A failure comes back as a single record with Python's error text, so the comparison in the
    // test fails and shows the cause.
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0)
        return {QStringLiteral("unreadable: ") + QString::fromUtf8(reader.readAllStandardError())};
    QStringList records = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // A line begins with the ISO date, so sorting as text puts the records in date order wherever
    // they lie in the file.
    records.sort();
    return records;
}

} // namespace

// Tests that need a second archive build their own page on it and use the fixture only for its
// currencies, its folder and its exported file.
class TestArchiveImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void parse_data();
    void parse();
    void exportThenImportIntoEmptyArchive();
    void asksOnceBeforeReplacing_data();
    void asksOnceBeforeReplacing();
    void unreadableFileWritesNothing_data();
    void unreadableFileWritesNothing();
    void fullDiskLeavesTheArchiveAsItWas_data();
    void fullDiskLeavesTheArchiveAsItWas();

private:
    void import(const QString& fileName);
    // Gives null when the page has no such action; import() checks that before it triggers.
    QAction* importAction() const { return f->page->findChild<QAction*>(QStringLiteral("acImport")); }
    QString path(const QString& name) const { return f->dir.filePath(name); }

    // Made anew for each data row, so tests may close its archive to read the file and need not
    // open it again.
    std::unique_ptr<ArchivePageFixture> f;
};

void TestArchiveImport::init()
{
    f = std::make_unique<ArchivePageFixture>();
    QVERIFY(f->archive.isOpen());
}

void TestArchiveImport::cleanup()
{
    f.reset();
}

// Unreadable means that no rate at all came out. A file with some bad lines is still readable, and
// those lines are given by number.
void TestArchiveImport::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("quotations");
    QTest::addColumn<QList<int>>("badLines");
    // The page's own CSV form: a byte order mark, a title line that is skipped, and a quoted rate
    // with decimal comma and unit, so that "31,5 р." gives 31.5.
    QTest::newRow("export form")
        << QByteArray("\xEF\xBB\xBF\xD0\x94\xD0\xB0\xD1\x82\xD0\xB0,\xD0\x9A\xD1\x83\xD1\x80\xD1"
                      "\x81\r\n15.02.2026,\"31,5 \xD1\x80.\"\r\n10.01.2026,30 \xD1\x80.\r\n")
        << true << QStringList{"2026-02-15 31.5", "2026-01-10 30"} << QList<int>{};
    // The semicolon parts the fields here, which leaves the comma free as the decimal sign.
    QTest::newRow("plain, russian") << QByteArray("14.12.2026;28,12345679\n13.12.2026;29,75\n") << true
                                    << QStringList{"2026-12-14 28.12345679", "2026-12-13 29.75"}
                                    << QList<int>{};
    // Blanks around the fields and between the thousands are dropped: "1 234.5" gives 1234.5. An
    // empty line is passed over and not reported as bad.
    QTest::newRow("plain, iso, blank lines")
        << QByteArray("2026-12-14;1 234.5\n\n2026-12-13 ; 29.75\n") << true
        << QStringList{"2026-12-14 1234.5", "2026-12-13 29.75"} << QList<int>{};
    QTest::newRow("bad lines by number")
        << QByteArray("Дата;Курс\n14.12.2026;28\n31.02.2026;1\n13.12.2026;-5\n12.12.2026\n11.12.2026;abc\n"
                      "Итого;2\n10.12.2026;27;1\n09.12.2026;26\n")
        << true << QStringList{"2026-12-14 28", "2026-12-09 26"} << QList<int>{3, 4, 5, 6, 7, 8};
    // The currency code stands between date and rate, and its case does not matter: "USD" and
    // "usd" are one currency.
    QTest::newRow("script history") << QByteArray(
                                           "date,code,rate\n2021-05-20,USD,73.6193\n2021-05-21,usd,73.452\n")
                                    << true << QStringList{"2021-05-20 73.6193", "2021-05-21 73.452"}
                                    << QList<int>{};
    QTest::newRow("history of two currencies")
        << QByteArray("date,code,rate\n2021-05-20,USD,73.6193\n2021-05-21,EUR,89.664\n") << true
        << QStringList{"2021-05-20 73.6193"} << QList<int>{3};
    // These bytes are not valid UTF-8, yet the date and the rate are read.
    QTest::newRow("export saved in windows-1251")
        << QByteArray("\xC4\xE0\xF2\xE0,\xCA\xF3\xF0\xF1\r\n15.02.2026,\"31,5 \xF0.\"\r\n") << true
        << QStringList{"2026-02-15 31.5"} << QList<int>{};
    QTest::newRow("title only") << QByteArray("Дата,Курс\r\n") << false << QStringList{} << QList<int>{};
    QTest::newRow("empty") << QByteArray() << false << QStringList{} << QList<int>{};
    // The length is given because the data holds zero bytes, at the first of which a plain C
    // string would end.
    QTest::newRow("not text") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << false << QStringList{}
                              << QList<int>{};
}

void TestArchiveImport::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QStringList, quotations);
    QFETCH(QList<int>, badLines);
    ArchiveImport reader;
    QCOMPARE(reader.parse(bytes), readable);
    // An error text is there exactly when parsing failed.
    QCOMPARE(reader.errorString().isEmpty(), readable);
    QStringList read;
    // Twelve significant digits keep 28.12345679 whole and still write 30 without decimals.
    for (const ArchiveImport::Quotation& quotation : reader.quotations())
        read.append(quotation.date.toString(Qt::ISODate) + u' ' + QString::number(quotation.rate, 'g', 12));
    QCOMPARE(read, quotations);
    // For an unreadable file the list of bad lines is left open.
    if (readable)
        QCOMPARE(reader.badLines(), badLines);
}

// Works on the fixture's page. The currency has to be picked and the message box answers set
// beforehand, since the boxes may come up while the action runs.
void TestArchiveImport::import(const QString& fileName)
{
    QVERIFY(importAction());
    answerFileDialog(1, fileName);
    importAction()->trigger();
}

// The round trip: page, CSV file, second page, second archive, and then both archives compared.
void TestArchiveImport::exportThenImportIntoEmptyArchive()
{
    // The dollar's rows as the page exports them, in the program's own CSV form.
    f->pick(f->usd);
    const QString csv = path(QStringLiteral("usd.csv"));
    // Filter 2 is the CSV type.
    answerFileDialog(2, csv);
    QTest::mouseClick(namedChild<QToolButton>(*f->page, "ToolButton8"), Qt::LeftButton);
    QVERIFY(QFile::exists(csv));

    // Into an empty archive through another page, as a user on another machine would.
    QTemporaryDir emptyDir;
    ArchiveTable empty;
    QVERIFY(empty.open(emptyDir.path()));
    ValutaSlots valuta;
    QWidget window;
    SaveDialog dialog(&window);
    auto* page = new ArchivePage(
        empty, valuta, dialog, [] { return QDate(); }, &window);
    window.show();
    pickCurrency(*page, f->usd);
    QStringList texts;
    answerFileDialog(1, csv);
    // One answer is enough: an empty archive has nothing to replace, so no question comes before
    // the summary.
    answerMessageBoxes({QMessageBox::Ok}, &texts);
    page->findChild<QAction*>(QStringLiteral("acImport"))->trigger();
    QTRY_COMPARE(texts.size(), 1);
    QCOMPARE(texts.first(), QStringLiteral("Добавлено курсов: 4. Заменено: 0."));
    // The page keeps and shows rates to eight places, and so does its export: the new archive
    // holds the same table to those places.
    const auto shownRows = [](const ArchivePage* page) {
        const auto* model = page->findChild<const MemoryTableModel*>(QStringLiteral("taArchive"));
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append(model->index(row, 0).data().toString() + u' ' +
                        model->index(row, 1).data().toString());
        // The two lists may stand in different orders, and only their contents are compared.
        rows.sort();
        return rows;
    };
    QCOMPARE(shownRows(page), shownRows(f->page));
    empty.close();
    f->archive.close();
    // The original has 28.123456789 and the copy 28.12345679, which are equal only once rounded to
    // eight places.
    const QStringList original = dbfRecords(path(ArchiveTable::FileName), 840, 8);
    // Without this count, two empty or two unreadable results would pass as equal.
    QCOMPARE(original.size(), 4);
    QCOMPARE(dbfRecords(emptyDir.filePath(ArchiveTable::FileName), 840, 8), original);
}

// Against the fixture's dollar rates, 15.02.2026 and 14.12.2026 differ, 13.12.2026 is the same and
// 15.12.2026 is new. Yes adds one and replaces two, No still adds the new one, and Cancel writes
// nothing, not even that. The rate that is the same is not counted.
void TestArchiveImport::asksOnceBeforeReplacing_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("records");
    QTest::newRow("replace") << QMessageBox::Yes
                             << "Добавлено курсов: 1. Заменено: 2.\nНе прочитаны строки: 3, 6."
                             << QStringList{"2026-01-10 30.0", "2026-02-15 32.25", "2026-12-13 29.75",
                                            "2026-12-14 28.5", "2026-12-15 27.0"};
    QTest::newRow("keep") << QMessageBox::No
                          << "Добавлено курсов: 1. Заменено: 0.\nНе прочитаны строки: 3, 6."
                          << QStringList{"2026-01-10 30.0", "2026-02-15 31.5", "2026-12-13 29.75",
                                         "2026-12-14 28.123456789", "2026-12-15 27.0"};
    QTest::newRow("cancel") << QMessageBox::Cancel << QString()
                            << QStringList{"2026-01-10 30.0", "2026-02-15 31.5", "2026-12-13 29.75",
                                           "2026-12-14 28.123456789"};
}

void TestArchiveImport::asksOnceBeforeReplacing()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, summary);
    QFETCH(QStringList, records);
    f->pick(f->usd);
    const QString csv = path(QStringLiteral("usd.csv"));
    // Two rates differ, one is the same, one is new, two lines are not rates.
    writeAll(csv,
             "15.02.2026;32,25\n13.12.2026;29,75\nвчера;1\n14.12.2026;28,5\n15.12.2026;27\n16.12.2026;\n");
    QStringList texts;
    // After Cancel no summary follows, so only the question needs an answer.
    answerMessageBoxes(answer == QMessageBox::Cancel ? QList{answer} : QList{answer, QMessageBox::Ok},
                       &texts);
    import(csv);
    QTRY_COMPARE(texts.size(), answer == QMessageBox::Cancel ? 1 : 2);
    // The question gives the number of rates that differ, here two.
    QVERIFY2(texts.first().contains(QLatin1String(": 2.")), qPrintable(texts.first()));
    if (!summary.isEmpty())
        QCOMPARE(texts.last(), summary);
    // The list shows what the archive holds now.
    QCOMPARE(namedChild<MemoryTableModel>(*f->page, "taArchive")->rowCount(), records.size());
    // The records are compared unrounded, so a kept rate has to retain its nine decimal places.
    f->archive.close();
    QCOMPARE(dbfRecords(path(ArchiveTable::FileName), 840), records);
}

void TestArchiveImport::unreadableFileWritesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("euro");
    QTest::addColumn<QString>("message");
    // The length is spelled out because of the zero bytes inside.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\r\x49HDR", 16) << false << "UTF-8";
    QTest::newRow("another currency's history")
        << QByteArray("date,code,rate\n2026-12-13,USD,29.75\n") << true << "В файле курсы USD, а не EUR.";
}

void TestArchiveImport::unreadableFileWritesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, euro);
    QFETCH(QString, message);
    f->pick(euro ? f->eur : f->usd);
    const QString file = path(QStringLiteral("rates.csv"));
    writeAll(file, bytes);
    const QByteArray before = readAll(path(ArchiveTable::FileName));
    // An empty result here would let the last comparison pass without having read anything.
    QVERIFY(!before.isEmpty());
    QStringList texts;
    answerMessageBoxes({QMessageBox::Ok}, &texts);
    import(file);
    QTRY_COMPARE(texts.size(), 1);
    QVERIFY2(texts.first().contains(message), qPrintable(texts.first()));
    f->archive.close();
    // Compared after closing, so anything written as late as that would show as well.
    QCOMPARE(readAll(path(ArchiveTable::FileName)), before);
}

void TestArchiveImport::fullDiskLeavesTheArchiveAsItWas_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("new rates and replaced ones") << QMessageBox::Yes;
    QTest::newRow("new rates, archive's kept") << QMessageBox::No;
}

// First the import runs out of room and has to be undone completely, then it is repeated with
// room.
void TestArchiveImport::fullDiskLeavesTheArchiveAsItWas()
{
    QFETCH(QMessageBox::StandardButton, answer);
    SmallDisk disk(1024 * 1024);
    SMALL_DISK_OR_SKIP(disk);
    ArchiveTable archive;
    QVERIFY(archive.open(disk.path()));
    // One hundred days from 01.01.2000 at 27, stored while there is still room.
    for (int day = 0; day < 100; ++day)
        QVERIFY(archive.store(f->usd, QDate(2000, 1, 1).addDays(day), 27, ArchiveTable::Existing::Keep)
                    .written());
    // The file's first hundred rates differ from the archive's, the rest are new: some 20,000
    // records, far more than the room left.
    QByteArray csv;
    // Day 0 gets 28 and day 19999 gets 47.999. No rate equals the archive's 27, and each fits the
    // six significant digits that QByteArray::number writes by default.
    for (int day = 0; day < 20000; ++day)
        csv += QDate(2000, 1, 1).addDays(day).toString("dd.MM.yyyy").toLatin1() + ';' +
               QByteArray::number(28 + day / 1000.0) + '\n';
    // The CSV lies in the fixture's folder and takes no room on the small disk.
    const QString csvName = path(QStringLiteral("usd.csv"));
    writeAll(csvName, csv);
    const QString table = disk.filePath(ArchiveTable::FileName);
    const QByteArray before = readAll(table);

    ValutaSlots valuta;
    QWidget window;
    SaveDialog dialog(&window);
    auto* page = new ArchivePage(
        archive, valuta, dialog, [] { return QDate(); }, &window);
    window.show();
    pickCurrency(*page, f->usd);
    // Filled only now, with the archive open and the list loaded, so that it is the import that
    // runs out of room.
    QVERIFY(disk.fill(64 * 1024));
    QStringList texts;
    answerFileDialog(1, csvName);
    // The first answer is for the question about the differing rates, the second for the message
    // that the import failed.
    answerMessageBoxes({answer, QMessageBox::Ok}, &texts);
    namedChild<QAction>(*page, "acImport")->trigger();
    QTRY_COMPARE(texts.size(), 2);
    QVERIFY2(texts.last().contains(ArchiveTable::FileName), qPrintable(texts.last()));
    // The archive is still open here, so the file has to be restored by the failed import itself
    // and not by a later close.
    QCOMPARE(readAll(table), before);
    QCOMPARE(namedChild<MemoryTableModel>(*page, "taArchive")->rowCount(), 100);
    // The open table has to agree with the file: day 0 keeps 27 even after Yes, and day 100, the
    // first new one, is not found.
    QCOMPARE(archive.LocateCurs(f->usd, QDate(2000, 1, 1)).rate(), 27.0);
    QVERIFY(!archive.LocateCurs(f->usd, QDate(2000, 1, 1).addDays(100)).found());

    // With room again the same import goes through, and a new start reads what it wrote.
    disk.release();
    // The texts of the failed attempt go first, or the count of two would be met before the second
    // import has said anything.
    texts.clear();
    answerFileDialog(1, csvName);
    answerMessageBoxes({answer, QMessageBox::Ok}, &texts);
    namedChild<QAction>(*page, "acImport")->trigger();
    QTRY_COMPARE(texts.size(), 2);
    // 20000 lines less the 100 dates already there make 19900 added, whichever answer was given.
    QCOMPARE(texts.last(), answer == QMessageBox::Yes
                               ? QStringLiteral("Добавлено курсов: 19900. Заменено: 100.")
                               : QStringLiteral("Добавлено курсов: 19900. Заменено: 0."));
    archive.close();
    QVERIFY(archive.open(disk.path()));
    // 100 old records and 19900 new ones: replaced rates take no further records, and the failed
    // attempt has left none behind.
    QCOMPARE(archiveFile(disk.path())->physicalRecordCount(), 20000u);
    // Day 0 is a date both sides have, so it shows which answer was followed.
    QCOMPARE(archive.LocateCurs(f->usd, QDate(2000, 1, 1)).rate(), answer == QMessageBox::Yes ? 28.0 : 27.0);
    QCOMPARE(archive.LocateCurs(f->usd, QDate(2000, 1, 1).addDays(19999)).rate(), 28 + 19999 / 1000.0);
}

QTEST_MAIN(TestArchiveImport)
#include "tst_archiveimport.moc"
