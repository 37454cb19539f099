/*
 * Loads MainSettings and ValutaSlots from small registry export files written for each case, and
 * saves them back once. The general settings are read as a chain: a missing value or one of the
 * wrong type ends it, and what follows keeps its default even when the file holds it. The
 * per-currency values stand outside that chain, named by currency id in the file and held by
 * catalogue index in memory. A case writes a file, opens a Registry on it, loads into fresh
 * objects and compares.
 */
#include "app/MainSettings.h"
#include "catalogue/ValutaSlots.h"
#include "formats/registry/Registry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString keyLine = QStringLiteral("[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]");

// A settings file with the given value lines under the program's key.
QString writeSettings(const QTemporaryDir& dir, const QStringList& values)
{
    const QString path = dir.filePath(QStringLiteral("Kovrida.reg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the settings file");
    // Value lines are joined by CRLF under the key line, as in a registry export. Both places are
    // filled by one arg() call, so a percent sign with a digit inside a value line is not taken
    // for a place to fill.
    file.write(QStringLiteral("REGEDIT4\r\n\r\n%1\r\n%2\r\n")
                   .arg(keyLine, values.join(QStringLiteral("\r\n")))
                   .toUtf8());
    // The QFile is closed and flushed by its destructor on return, so a Registry opened with this
    // path finds the whole file.
    return path;
}

} // namespace

class TestMainSettings : public QObject
{
    Q_OBJECT

private slots:
    void sequence_data();
    void sequence();
    void notificationAfterTheOthers_data();
    void notificationAfterTheOthers();
    void perCurrencyValues();
    void noKeyKeepsDefaults();
    void roundTrip();
};

// Each row cuts or spoils the chain at a different value and expects the defaults from there on:
// 425 by 293, no delta, no currencies, 4 decimals and both switches on.
void TestMainSettings::sequence_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QList<int>>("expected"); // width, height, delta*10, from, into, decimals, runner, update

    // Both switches are stored as off, against their default of on, so a 0 in the expected list
    // proves they were read.
    const QStringList head{"\"ViewRunner\"=dword:00000000", "\"AutoUpdate\"=dword:00000000"};
    // Width 0x1f4 gives 500. The missing height leaves 293 and ends the chain, so FromValuta stays
    // 0 although the file holds 5.
    QTest::newRow("width stored, height missing")
        << head + QStringList{"\"Width\"=dword:000001f4", "\"FromValuta\"=dword:00000005"}
        << QList<int>{500, 293, 0, 0, 0, 4, 0, 0};
    // Delta has to be binary. As a dword it is refused, and neither currency 5 nor the 2 decimals
    // after it are taken.
    QTest::newRow("delta as a dword ends the sequence")
        << head + QStringList{"\"Width\"=dword:000001f4",      "\"Height\"=dword:0000012c",
                              "\"Maximize\"=dword:00000000",   "\"Delta\"=dword:00000001",
                              "\"FromValuta\"=dword:00000005", "\"SummaDecimals\"=dword:00000002"}
        << QList<int>{500, 300, 0, 0, 0, 4, 0, 0};
    // The eight Delta bytes are a little-endian double, here 10.0, which the expected list shows
    // as 100. Seven decimals are refused and the default of 4 stays, while the values before it
    // are kept.
    QTest::newRow("everything, decimals 7 ignored")
        << head + QStringList{"\"Width\"=dword:000001f4",        "\"Height\"=dword:0000012c",
                              "\"Maximize\"=dword:00000001",     "\"Delta\"=hex:00,00,00,00,00,00,24,40",
                              "\"FromValuta\"=dword:00000005",   "\"IntoValuta\"=dword:0000001f",
                              "\"SummaDecimals\"=dword:00000007"}
        << QList<int>{500, 300, 100, 5, 31, 4, 0, 0};
    // The last Delta byte carries the sign: c0 in place of 40 makes it -10.0, listed as -100.
    QTest::newRow("everything, decimals 2")
        << head + QStringList{"\"Width\"=dword:000001f4",        "\"Height\"=dword:0000012c",
                              "\"Maximize\"=dword:00000000",     "\"Delta\"=hex:00,00,00,00,00,00,24,c0",
                              "\"FromValuta\"=dword:00000005",   "\"IntoValuta\"=dword:0000001f",
                              "\"SummaDecimals\"=dword:00000002"}
        << QList<int>{500, 300, -100, 5, 31, 2, 0, 0};
    // A double needs eight bytes, so seven end the chain just as a wrong type does.
    QTest::newRow("delta of 7 bytes")
        << head + QStringList{"\"Width\"=dword:000001f4", "\"Height\"=dword:0000012c",
                              "\"Maximize\"=dword:00000000", "\"Delta\"=hex:00,00,00,00,00,00,24",
                              "\"FromValuta\"=dword:00000005"}
        << QList<int>{500, 300, 0, 0, 0, 4, 0, 0};
    // The chain ends at its very first value, so AutoUpdate stays on although the file stores it
    // as off.
    QTest::newRow("first value a string")
        << QStringList{"\"ViewRunner\"=\"1\"", "\"AutoUpdate\"=dword:00000000"}
        << QList<int>{425, 293, 0, 0, 0, 4, 1, 1};
}

void TestMainSettings::sequence()
{
    QFETCH(QStringList, values);
    QFETCH(QList<int>, expected);
    QTemporaryDir dir;
    Registry registry(writeSettings(dir, values));
    ValutaSlots valuta;
    MainSettings settings;
    settings.load(registry, valuta);
    // The order here must match the expected column. Delta is multiplied by ten so that one
    // decimal place survives the conversion to int, and the two switches become 0 or 1.
    const QList<int> actual{settings.width,      settings.height,     int(settings.delta * 10),
                            settings.fromValuta, settings.intoValuta, settings.summaDecimals,
                            settings.viewRunner, settings.autoUpdate};
    QCOMPARE(actual, expected);
}

// The notification values come after SummaDecimals in the chain, so a file without them still
// loads in full and one that breaks off earlier never reaches them.
void TestMainSettings::notificationAfterTheOthers_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QDate>("notifiedDate");

    const QStringList older{"\"ViewRunner\"=dword:00000000", "\"AutoUpdate\"=dword:00000000",
                            "\"Width\"=dword:000001f4",      "\"Height\"=dword:0000012c",
                            "\"Maximize\"=dword:00000000",   "\"Delta\"=hex:00,00,00,00,00,00,24,40",
                            "\"FromValuta\"=dword:00000005", "\"IntoValuta\"=dword:0000001f"};
    const QStringList decimals{"\"SummaDecimals\"=dword:00000002"};
    QTest::newRow("older file") << older + decimals << false << QDate();
    QTest::newRow("switch and date") << older + decimals +
                                            QStringList{"\"Notify\"=dword:00000001",
                                                        "\"NotifiedDate\"=\"2024-03-15\""}
                                     << true << QDate(2024, 3, 15);
    // SummaDecimals is missing here, so the switch and date that follow are left unread.
    QTest::newRow("sequence ended before the switch")
        << older + QStringList{"\"Notify\"=dword:00000001", "\"NotifiedDate\"=\"2024-03-15\""} << false
        << QDate();
    // The date must be in the yyyy-MM-dd form. Another form gives a null date but does not undo
    // the switch read before it.
    QTest::newRow("unreadable date") << older + decimals +
                                            QStringList{"\"Notify\"=dword:00000001",
                                                        "\"NotifiedDate\"=\"15/03/2024\""}
                                     << true << QDate();
}

void TestMainSettings::notificationAfterTheOthers()
{
    QFETCH(QStringList, values);
    QFETCH(bool, notify);
    QFETCH(QDate, notifiedDate);
    QTemporaryDir dir;
    Registry registry(writeSettings(dir, values));
    ValutaSlots valuta;
    MainSettings settings;
    settings.load(registry, valuta);
    // This holds for every row, so the chain got as far as IntoValuta and any difference in the
    // notification comes from what follows it.
    QCOMPARE(settings.intoValuta, 31);
    QCOMPARE(settings.notify, notify);
    QCOMPARE(settings.notifiedDate, notifiedDate);
}

// The ids in the file map to these catalogue indexes: 840 to 31, 0 to 51, -1 to 97, 978 to 32 and
// 826 to 5. One currency's missing or mistyped value does not stop the others from being read.
void TestMainSettings::perCurrencyValues()
{
    QTemporaryDir dir;
    // The US dollar (840) hidden and moved; the Congolese franc (id 0) and the Tajik somoni (id -1)
    // shown; the euro's "Visible978" missing, so its order is not read either.
    Registry registry(writeSettings(dir, {"\"Visible840\"=dword:00000000", "\"Order840\"=dword:00000101",
                                          "\"Visible0\"=dword:00000001", "\"Visible-1\"=dword:00000001",
                                          "\"Order978\"=dword:00000001", "\"Visible826\"=\"1\""}));
    ValutaSlots valuta;
    MainSettings settings;
    settings.load(registry, valuta);
    QVERIFY(!valuta[CatalogueIndex(31)].Visible);
    QCOMPARE(int(valuta[CatalogueIndex(31)].Order), 1); // low 8 bits of 0x101
    QVERIFY(valuta[CatalogueIndex(51)].Visible);
    QVERIFY(valuta[CatalogueIndex(97)].Visible);
    QVERIFY(valuta[CatalogueIndex(32)].Visible);
    // The stored order of 1 was passed over, so the slot keeps its default order, which equals its
    // index.
    QCOMPARE(int(valuta[CatalogueIndex(32)].Order), 32);
    QVERIFY(valuta[CatalogueIndex(5)].Visible); // a string is not a DWORD: the default stands
    QVERIFY(valuta.repairOrder());              // 1 is now held twice
}

void TestMainSettings::noKeyKeepsDefaults()
{
    QTemporaryDir dir;
    // The path names a file that does not exist; the last check makes sure that opening and
    // loading do not create it.
    Registry registry(dir.filePath(QStringLiteral("missing.reg")));
    ValutaSlots valuta;
    MainSettings settings;
    settings.load(registry, valuta);
    QCOMPARE(valuta.visibleCount(), 3);
    QVERIFY(settings.viewRunner && settings.autoUpdate);
    QCOMPARE(settings.summaDecimals, 4);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing.reg"))));
}

void TestMainSettings::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kovrida.reg"));
    ValutaSlots valuta;
    // Currencies 97 and 1 swap places, so each order is still held once and repairOrder() has
    // nothing to do after loading.
    valuta[CatalogueIndex(97)].Visible = true;
    valuta[CatalogueIndex(97)].Order = 1;
    valuta[CatalogueIndex(1)].Order = 97;
    MainSettings saved;
    saved.viewRunner = false;
    saved.width = 640;
    saved.delta = -12.5;
    saved.intoValuta = 32;
    saved.summaDecimals = 1;
    saved.notify = true;
    saved.notifiedDate = QDate(2024, 3, 15);
    {
        // The writing Registry is gone before the file is read, so the checks below see what
        // reached the disk.
        Registry registry(path);
        QVERIFY(saved.save(registry, valuta));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Index 97 is written under its id, -1, and a width of 640 as 0x280. The Delta bytes are -12.5
    // as a little-endian double.
    QVERIFY(text.contains("\"Visible-1\"=dword:00000001"));
    QVERIFY(text.contains("\"Order-1\"=dword:00000001"));
    QVERIFY(text.contains("\"Width\"=dword:00000280"));
    QVERIFY(text.contains("\"Delta\"=hex:00,00,00,00,00,00,29,c0"));

    // A new Registry and new objects are used, so a value can match only if it came from the file.
    Registry registry(path);
    ValutaSlots loaded;
    MainSettings settings;
    settings.load(registry, loaded);
    QCOMPARE(settings.viewRunner, false);
    QCOMPARE(settings.width, 640);
    QCOMPARE(settings.delta, -12.5);
    QCOMPARE(settings.intoValuta, 32);
    QCOMPARE(settings.summaDecimals, 1);
    QVERIFY(settings.notify);
    QCOMPARE(settings.notifiedDate, QDate(2024, 3, 15));
    QVERIFY(loaded[CatalogueIndex(97)].Visible);
    QCOMPARE(int(loaded[CatalogueIndex(1)].Order), 97);
    QVERIFY(!loaded.repairOrder());
}

// No application object is created, which is enough here because nothing needs widgets or an event
// loop.
QTEST_APPLESS_MAIN(TestMainSettings)
#include "tst_mainsettings.moc"
