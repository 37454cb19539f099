/*
 * Checks how RunnerSettings reads its ten values from a registry text file and writes them back. A
 * test either writes raw REGEDIT4 text and loads it, or saves settings through Registry and
 * inspects the resulting file. Reading goes through the values in a fixed order and ends at the
 * first one that is missing or of the wrong type, so the order of names in the save matters as
 * much as the values. The tests share one path in a temporary directory that is renewed before
 * each of them.
 */
#include "formats/registry/Registry.h"
#include "ticker/RunnerSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The root is left out here, while the header in writeFile spells out HKEY_CURRENT_USER; the rest
// of the two paths must stay the same or load finds nothing.
const QString Key = QStringLiteral("\\Software\\Kervalon\\Kovrida");

} // namespace

// The ten values in a real settings file.
class TestRunnerSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstRunKeepsDefaults();
    void onlyLeftStored();
    void readingStopsAtFirstBadValue();
    void valuesOutOfRange();
    void writtenInOrderAndReadBack();
    void writingToAnUnwritableFileFails();

private:
    // Only builds the path. The file exists once writeFile or a save has made it, which the
    // first-run test relies on.
    QString fileName() const { return m_dir->filePath(QStringLiteral("Kovrida.reg")); }
    void writeFile(const QByteArray& values);

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Runs before each test function. Replacing the pointer removes the previous directory with its
// contents, so no stored value leaks into the next test.
void TestRunnerSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestRunnerSettings::writeFile(const QByteArray& values)
{
    // The local QFile closes on return, which flushes the text to disk before a Registry opens the
    // same path.
    QFile file(fileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\r\n" + values);
}

void TestRunnerSettings::firstRunKeepsDefaults()
{
    Registry registry(fileName());
    RunnerSettings settings;
    settings.load(registry, Key);
    QCOMPARE(settings.left, 301);
    QCOMPARE(settings.top, 140);
    QCOMPARE(settings.width, 508);
    QVERIFY(settings.onTop);
    QCOMPARE(settings.speed, RunnerSettings::Speed::Normal);
    QCOMPARE(settings.fontName, QStringLiteral("MS Sans Serif"));
    QCOMPARE(settings.fontSize, 8);
    QCOMPARE(settings.fontStyle, 0u);
    QCOMPARE(settings.colour, QColor(0, 0, 0));
    QCOMPARE(settings.alphaLevel, 0);
    QVERIFY(!QFile::exists(fileName())); // reading creates nothing
}

void TestRunnerSettings::onlyLeftStored()
{
    // The width is stored as 0x300, or 768, but the top before it is absent: left becomes 0x14, or
    // 20, and the stored width is never reached.
    writeFile("\"RunnerLeft\"=dword:00000014\r\n\"RunnerWidth\"=dword:00000300\r\n");
    Registry registry(fileName());
    RunnerSettings settings;
    settings.load(registry, Key);
    QCOMPARE(settings.left, 20);
    QCOMPARE(settings.top, 140);
    QCOMPARE(settings.width, 508); // read only after the missing top
}

void TestRunnerSettings::readingStopsAtFirstBadValue()
{
    // Style 7, colour 0xff and alpha 5 all differ from the defaults, so finding the defaults after
    // the string-typed size shows that reading ended there.
    writeFile(
        "\"RunnerLeft\"=dword:00000014\r\n\"RunnerTop\"=dword:00000015\r\n\"RunnerWidth\"=dword:00000200\r\n"
        "\"RunnerOnTop\"=dword:00000000\r\n\"RunnerSpeed\"=dword:00000002\r\n"
        "\"RunnerFontName\"=\"DejaVu Sans\"\r\n\"RunnerFontSize\"=\"12\"\r\n"
        "\"RunnerFontStyle\"=dword:00000007\r\n\"RunnerColor\"=dword:000000ff\r\n"
        "\"RunnerAlphaBlend\"=dword:00000005\r\n");
    Registry registry(fileName());
    RunnerSettings settings;
    settings.load(registry, Key);
    QCOMPARE(settings.width, 512);
    QVERIFY(!settings.onTop);
    QCOMPARE(settings.speed, RunnerSettings::Speed::Slow);
    QCOMPARE(settings.fontName, QStringLiteral("DejaVu Sans"));
    // The size is a string: it and everything after it keep their defaults.
    QCOMPARE(settings.fontSize, 8);
    QCOMPARE(settings.fontStyle, 0u);
    QCOMPARE(settings.colour, QColor(0, 0, 0));
    QCOMPARE(settings.alphaLevel, 0);
}

void TestRunnerSettings::valuesOutOfRange()
{
    // Each value has the right type, so reading runs to the end and a bad number affects only its
    // own field. The left value fffffff6 is read as a signed 32-bit number, -10.
    writeFile(
        "\"RunnerLeft\"=dword:fffffff6\r\n\"RunnerTop\"=dword:00000000\r\n\"RunnerWidth\"=dword:00000032\r\n"
        "\"RunnerOnTop\"=dword:00000002\r\n\"RunnerSpeed\"=dword:00000007\r\n"
        "\"RunnerFontName\"=\"\"\r\n\"RunnerFontSize\"=dword:00000000\r\n"
        "\"RunnerFontStyle\"=dword:000000ff\r\n\"RunnerColor\"=dword:8000000f\r\n"
        "\"RunnerAlphaBlend\"=dword:00000009\r\n");
    Registry registry(fileName());
    RunnerSettings settings;
    settings.load(registry, Key);
    QCOMPARE(settings.left, -10);
    QCOMPARE(settings.width, 50); // the window's minimum width raises it
    QVERIFY(!settings.onTop);     // only 1 means on top
    QCOMPARE(settings.speed, RunnerSettings::Speed::Normal);
    QCOMPARE(settings.fontName, QStringLiteral("MS Sans Serif")); // empty keeps the face
    QCOMPARE(settings.fontSize, 8);
    // Three low bits are kept: 0xff becomes 7.
    QCOMPARE(settings.fontStyle, 7u);
    // Red sits in the lowest byte and the top byte is dropped, so 8000000f gives red 15, green 0,
    // blue 0.
    QCOMPARE(settings.colour, QColor(15, 0, 0));
    QCOMPARE(settings.alphaLevel, 0);
}

void TestRunnerSettings::writtenInOrderAndReadBack()
{
    // Every field is set away from its default, so a value that failed to load would show up in
    // the comparisons below.
    RunnerSettings written;
    written.left = 12;
    written.top = 34;
    written.width = 640;
    written.onTop = false;
    written.speed = RunnerSettings::Speed::Fast;
    written.fontName = QStringLiteral("Liberation Serif");
    written.fontSize = 14;
    written.fontStyle = RunnerSettings::Italic | RunnerSettings::StrikeOut;
    written.colour = QColor(0x12, 0x34, 0x56);
    written.alphaLevel = 5;
    {
        // This registry object is gone before the file is opened, so the checks see what reached
        // the disk.
        Registry registry(fileName());
        QVERIFY(written.save(registry, Key));
    }
    QFile file(fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Bytes are stored blue, green, red from the top: 0x12, 0x34, 0x56 becomes 00563412.
    QVERIFY(text.contains("\"RunnerColor\"=dword:00563412"));
    QVERIFY(text.contains("\"RunnerFontName\"=\"Liberation Serif\""));
    qsizetype previous = 0;
    for (const char* name :
         {"RunnerLeft", "RunnerTop", "RunnerWidth", "RunnerOnTop", "RunnerSpeed", "RunnerFontName",
          "RunnerFontSize", "RunnerFontStyle", "RunnerColor", "RunnerAlphaBlend"}) {
        const qsizetype at = text.indexOf(QByteArray("\"") + name + "\"=");
        // A missing name gives -1 and fails here too, since previous never drops below 0.
        QVERIFY2(at > previous, name);
        previous = at;
    }

    Registry registry(fileName());
    RunnerSettings read;
    read.load(registry, Key);
    QCOMPARE(read.left, 12);
    QCOMPARE(read.top, 34);
    QCOMPARE(read.width, 640);
    QVERIFY(!read.onTop);
    QCOMPARE(read.speed, RunnerSettings::Speed::Fast);
    QCOMPARE(read.fontName, written.fontName);
    QCOMPARE(read.fontSize, 14);
    QCOMPARE(read.fontStyle, written.fontStyle);
    QCOMPARE(read.colour, written.colour);
    QCOMPARE(read.alphaLevel, 5);
}

void TestRunnerSettings::writingToAnUnwritableFileFails()
{
    // The settings file's folder is a file: nothing can be saved, and saving says so.
    QFile blocker(m_dir->filePath(QStringLiteral("blocked")));
    // Opening for writing creates an empty regular file, so no path below it can exist. Unlike a
    // permission bit, this stops root as well.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Registry registry(m_dir->filePath(QStringLiteral("blocked/Kovrida.reg")));
    QVERIFY(!RunnerSettings().save(registry, Key));
}

// No GUI application is needed: QColor is a plain value type and works without one.
QTEST_GUILESS_MAIN(TestRunnerSettings)
#include "tst_runnersettings.moc"
