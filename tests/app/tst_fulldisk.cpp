/*
 * Drives one save-and-compare test over a table of file kinds. Each row gives the kind, the file
 * name, the old content and whether a failure brings a message; save() turns the kind into the
 * matching call of the program and reduces the different ways of failing to a bool and a text. The
 * test writes the old file, fills the disk, expects the save to fail, then frees the room and
 * repeats the same call.
 */
#include "FileBytes.h"
#include "SmallDisk.h"
#include "chart/ChartPicture.h"
#include "chart/RateChartView.h"
#include "formats/export/TableFile.h"
#include "formats/registry/Registry.h"
#include "system/autostart/AutoStart.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <stdexcept>

namespace {

// Builds 2000 daily rows whose numbers climb from 28.5 by 0.01 a day, up to 48.49 in the last one.
// The display texts are the same in each row, as no check here reads the cells.
ExportTable rates()
{
    ExportTable table;
    table.caption = QStringLiteral("Доллар США");
    table.columns = {{QStringLiteral("Дата"), {}}, {QStringLiteral("Курс"), {}}};
    for (int day = 0; day < 2000; ++day)
        table.rows.append({ExportCell::date(QDate(2001, 1, 1).addDays(day), QStringLiteral("01.01.2001")),
                           ExportCell::number(28.5 + day / 100.0, QStringLiteral("28,5"))});
    return table;
}

// An old settings file in the program's own form, read whole.
QByteArray oldSettings()
{
    // The 122 values are all 0 here while save() writes 1 to the same names, so a successful save
    // is bound to change the file.
    QByteArray text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\n";
    for (int i = 1; i <= 122; ++i)
        text += "\"Visible" + QByteArray::number(i) + "\"=dword:00000000\n";
    return text;
}

} // namespace

// Every kind of file the program replaces, saved onto a full disk: the save fails, says so
// where it has words for the user, and the old file stays byte for byte; with room again the
// same save goes through.
class TestFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void oldFileStaysWhenTheDiskIsFull_data();
    void oldFileStaysWhenTheDiskIsFull();

private:
    // Saves the kind of file; false with the message for the user (when the kind has one).
    bool save(const QString& kind, const QString& fileName, QString& message);
};

// Settings and autostart report failure by the result alone and leave the message untouched. A
// kind that matches no branch writes nothing and returns true, which the test's first check,
// expecting a failure, would turn down.
bool TestFullDisk::save(const QString& kind, const QString& fileName, QString& message)
{
    if (kind == QLatin1String("settings")) {
        Registry registry(fileName);
        if (!registry.OpenKey(QStringLiteral("\\Software\\Kervalon\\Kovrida"), true))
            return false;
        for (int i = 1; i <= 122; ++i)
            if (!registry.WriteInteger(QStringLiteral("Visible%1").arg(i), 1))
                return false;
        // The result of closing the key counts as well, so a failure reported only at this point
        // still makes the save fail.
        return registry.CloseKey();
    }
    if (kind == QLatin1String("autostart"))
        return AutoStart(fileName).write(QStringLiteral("/opt/Курсы валют/kovrida"));
    // Two ways of failing meet here: the table export returns its message, empty on success, while
    // a std::runtime_error, as from a chart writer, is caught below and its text becomes the
    // message.
    try {
        RateChartView view;
        view.resize(300, 200);
        view.setData({{QDate(2001, 1, 1), 28.5}, {QDate(2001, 1, 2), 28.6}},
                     QStringLiteral("Курс доллара США"));
        if (kind.startsWith(QLatin1String("export "))) {
            message = saveTableToFile(
                fileName, kind == QLatin1String("export TXT") ? ExportFormat::Text : ExportFormat::Xls,
                rates());
            return message.isEmpty();
        }
        // The format is found by its extension in capitals: "bmp" gives "chart BMP", the kind used
        // in the data rows.
        for (const PictureFormat format : PictureFormats::all())
            if (kind == QStringLiteral("chart ") + PictureFormats::extension(format).toUpper())
                ChartPicture::saveToFile(view, format, fileName);
    } catch (const std::runtime_error& error) {
        message = QString::fromUtf8(error.what());
        return false;
    }
    return true;
}

void TestFullDisk::oldFileStaysWhenTheDiskIsFull_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<bool>("told"); // whether the failure comes with a message

    QTest::newRow("settings") << "settings"
                              << "Kovrida.reg" << oldSettings() << false;
    QTest::newRow("autostart entry")
        << "autostart"
        << "Kovrida.desktop" << QByteArray("[Desktop Entry]\nType=Application\nExec=/usr/bin/kovrida /g /m\n")
        << false;
    QTest::newRow("export TXT") << "export TXT"
                                << "rates.txt" << QByteArray(3000, 't') << true;
    QTest::newRow("export XLS") << "export XLS"
                                << "rates.xls" << QByteArray(3000, 'x') << true;
    QTest::newRow("chart BMP") << "chart BMP"
                               << "chart.bmp" << QByteArray(3000, 'b') << true;
    QTest::newRow("chart EMF") << "chart EMF"
                               << "chart.emf" << QByteArray(3000, 'e') << true;
    QTest::newRow("chart WMF") << "chart WMF"
                               << "chart.wmf" << QByteArray(3000, 'w') << true;
    // The SVG and PDF writers leave the checks of every write to the whole-file step.
    QTest::newRow("chart SVG") << "chart SVG"
                               << "chart.svg" << QByteArray(3000, 's') << true;
    QTest::newRow("chart PDF") << "chart PDF"
                               << "chart.pdf" << QByteArray(3000, 'p') << true;
}

void TestFullDisk::oldFileStaysWhenTheDiskIsFull()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, old);
    QFETCH(bool, told);
    SmallDisk disk;
    SMALL_DISK_OR_SKIP(disk);
    const QString fileName = disk.filePath(name);
    {
        // The inner block closes the file at its end, so the old content is flushed to the disk
        // before the filler takes the remaining room.
        QFile file(fileName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    QVERIFY(disk.fill());

    QString message;
    QVERIFY(!save(kind, fileName, message));
    // The message has to name the file concerned, not just say that something failed.
    if (told)
        QVERIFY2(message.contains(name), qPrintable(message));
    QCOMPARE(readAll(fileName), old);
    // Nothing half-written is left beside it either.
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    // Both lists are sorted because only the set of names matters. Hidden files were listed too,
    // so a leftover temporary file with a leading dot would be noticed.
    left.sort();
    QStringList expected{name, SmallDisk::FillerName};
    expected.sort();
    QCOMPARE(left, expected);

    disk.release();
    QVERIFY2(save(kind, fileName, message), qPrintable(message));
    // A save that reported success without replacing anything would be caught here, as the old
    // content differs from what each kind writes.
    QVERIFY(readAll(fileName) != old);
}

QTEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
