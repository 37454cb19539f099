/*
 * Qt Test cases for Registry, which keeps registry keys and values in a text file in the REGEDIT4
 * style. A typical test puts a file in a temporary folder, opens it through Registry, reads or
 * writes values, and closes the key, which is the moment changes reach the disk. The saved bytes
 * are then compared with literal text, and often a second Registry reads the file again to show
 * that the result came from disk and not from memory. Registry objects mostly live in inner
 * blocks, so their destructor, which also saves, has run before the file is checked.
 */
#include "FileBytes.h"
#include "formats/registry/Registry.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Written without a root: Registry places such paths under HKEY_CURRENT_USER, as kHeader shows.
const QString kKey = QStringLiteral("\\Software\\Kervalon\\Kovrida");
// The signature line "REGEDIT4\n" is exactly 9 bytes, so kHeader.mid(9) gives the blank line and
// the key without it. Several tests rely on this; changing the signature means changing those
// offsets.
const QByteArray kHeader = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\n";

// Copies the double as it lies in memory, so the byte order is the host's. The text expected for
// 10.0, 00,00,00,00,00,00,24,40, is the little-endian form of 0x4024000000000000.
QByteArray doubleBytes(double value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // files left by another. Assigning the new folder destroys the previous QTemporaryDir, which
    // removes its folder from disk.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void writesRegeditText();
    void reads_data();
    void reads();
    void opensKeys();
    void keepsWhatItDoesNotKnow();
    void savesOnlyAtCloseAndOnlyChanges();
    void badLinesAreKeptAndTheFileBackedUp_data();
    void badLinesAreKeptAndTheFileBackedUp();
    void readsTheRegistryEditorsEncodings_data();
    void readsTheRegistryEditorsEncodings();
    void fileNotReadIsNeverReplacedWithoutACopy();
    void readsManyValuesAndKeys();
    void failedSaveFailsTheFirstWrite();
    void refusesLineBreaks();
    void defaultFileNameFollowsXdg();

private:
    // The Kervalon subfolder does not exist in a fresh temporary folder. A test that places its
    // own file here must first call mkpath; one that starts from nothing leaves it to Registry to
    // create the folder on saving.
    QString file() const { return m_dir->filePath(QStringLiteral("Kervalon/Kovrida.reg")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Pins the exact output: values in the order they were written, dwords as eight lowercase hex
// digits (425 is 000001a9), binary as comma-separated bytes, and backslashes and quotes in strings
// escaped with a backslash. Cyrillic text is saved as UTF-8.
void TestRegistry::writesRegeditText()
{
    {
        Registry registry(file());
        QVERIFY(registry.OpenKey(kKey, true));
        QVERIFY(registry.WriteInteger(QStringLiteral("Width"), 425));
        QVERIFY(registry.WriteBinaryData(QStringLiteral("Delta"), doubleBytes(10.0)));
        QVERIFY(registry.WriteString(QStringLiteral("RunnerFontName"), QStringLiteral("MS Sans Serif")));
        QVERIFY(registry.WriteString(QStringLiteral("Path"), QStringLiteral("C:\\Курсы \"x\"")));
        // The registry has only unsigned dwords, so a negative number travels modulo 2^32: -2
        // becomes fffffffe, and the cast back to qint32 below restores it.
        QVERIFY(registry.WriteInteger(QStringLiteral("Minus"), static_cast<quint32>(-2)));
        QVERIFY(registry.CloseKey());
    }
    QCOMPARE(readAll(file()), QByteArray(kHeader + "\"Width\"=dword:000001a9\n"
                                                   "\"Delta\"=hex:00,00,00,00,00,00,24,40\n"
                                                   "\"RunnerFontName\"=\"MS Sans Serif\"\n"
                                                   "\"Path\"=\"C:\\\\Курсы \\\"x\\\"\"\n"
                                                   "\"Minus\"=dword:fffffffe\n"));

    Registry again(file());
    QVERIFY(again.OpenKey(kKey, false));
    QCOMPARE(again.ReadInteger(QStringLiteral("Width")), 425u);
    QCOMPARE(again.ReadBinaryData(QStringLiteral("Delta")), doubleBytes(10.0));
    QCOMPARE(again.ReadString(QStringLiteral("Path")), QStringLiteral("C:\\Курсы \"x\""));
    QCOMPARE(static_cast<qint32>(*again.ReadInteger(QStringLiteral("Minus"))), -2);
}

// Each row names the reader to call, the value to ask for and the result. The rows that ask for a
// value with the wrong reader expect a failed read, not a conversion.
void TestRegistry::reads_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("expected"); // invalid: the read fails

    QTest::newRow("dword") << "dword"
                           << "Width" << QVariant(425u);
    QTest::newRow("names ignore case") << "dword"
                                       << "WIDTH" << QVariant(425u);
    QTest::newRow("dword of a string") << "dword"
                                       << "Name" << QVariant();
    QTest::newRow("dword of binary") << "dword"
                                     << "Bin" << QVariant();
    QTest::newRow("missing") << "dword"
                             << "Height" << QVariant();
    QTest::newRow("binary") << "binary"
                            << "Bin" << QVariant(QByteArray("\x01\xff"));
    // Present but empty must differ from missing: the expected variant is valid and holds an empty
    // array, whereas a failed read leaves an invalid one.
    QTest::newRow("empty binary") << "binary"
                                  << "Empty" << QVariant(QByteArray(""));
    QTest::newRow("binary of a dword") << "binary"
                                       << "Delta" << QVariant();
    // Expand is stored as hex(2), a typed form. Only plain hex counts as binary for
    // ReadBinaryData, though both are lists of bytes.
    QTest::newRow("binary of another type") << "binary"
                                            << "Expand" << QVariant();
    QTest::newRow("string") << "string"
                            << "Name" << QVariant(QStringLiteral("Arial Cyr"));
    // An empty name addresses the key's default value, which the file writes as @.
    QTest::newRow("default value") << "string"
                                   << "" << QVariant(QStringLiteral("по умолчанию"));
    QTest::newRow("string of a dword") << "string"
                                       << "Width" << QVariant();
}

void TestRegistry::reads()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    // The input differs from what Registry writes itself, to show what the reader accepts: a UTF-8
    // byte order mark, CRLF line ends, a dword of three digits (1a9) and an uppercase hex byte
    // (FF).
    writeAll(m_dir->filePath(QStringLiteral("r.reg")),
             "\xef\xbb\xbfREGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\r\n"
             "@=\"по умолчанию\"\r\n\"Width\"=dword:1a9\r\n\"Delta\"=dword:00000000\r\n\"Bin\"=hex:01,FF\r\n"
             "\"Empty\"=hex:\r\n\"Name\"=\"Arial Cyr\"\r\n\"Expand\"=hex(2):25,00\r\n");
    Registry registry(m_dir->filePath(QStringLiteral("r.reg")));
    QVERIFY(registry.OpenKey(kKey, false));
    // Stays invalid when the reader returns no value, which is what the failing rows expect.
    QVariant actual;
    if (type == QLatin1String("dword")) {
        if (const auto value = registry.ReadInteger(name))
            actual = *value;
    } else if (type == QLatin1String("binary")) {
        if (const auto value = registry.ReadBinaryData(name))
            actual = *value;
    } else if (const auto value = registry.ReadString(name)) {
        actual = *value;
    }
    QCOMPARE(actual, expected);
}

void TestRegistry::opensKeys()
{
    QDir().mkpath(m_dir->filePath(QStringLiteral("Kervalon")));
    writeAll(file(), kHeader + "\"Width\"=dword:00000001\n");
    Registry registry(file());
    // Without the create flag a missing key is not made. No key is then current, so the read and
    // the write that follow must both fail instead of landing somewhere else.
    QVERIFY(!registry.OpenKey(QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"), false));
    QVERIFY(!registry.hasCurrentKey());
    QVERIFY(!registry.ReadInteger(QStringLiteral("Width")));
    QVERIFY(!registry.WriteInteger(QStringLiteral("Width"), 2));
    QVERIFY(registry.OpenKey(QStringLiteral("\\software\\KERVALON\\kovrida"), false));
    QCOMPARE(registry.ReadInteger(QStringLiteral("Width")), 1u);
    // Opened while Kovrida is current and without a leading backslash, yet found: the path counts
    // from the root, not from the current key. The parent has no values of its own, so Width must
    // not show through from the subkey.
    QVERIFY(registry.OpenKey(QStringLiteral("Software\\Kervalon"), false)); // implied by its subkey
    QVERIFY(!registry.ReadInteger(QStringLiteral("Width")));
    // An empty path part is refused even when creation is allowed.
    QVERIFY(!registry.OpenKey(QStringLiteral("\\Software\\\\Kervalon"), true));
    QVERIFY(registry.OpenKey(QStringLiteral("\\Software\\New"), true));
    QVERIFY(registry.WriteString(QStringLiteral("A"), QStringLiteral("b")));
    QVERIFY(registry.CloseKey());
    QVERIFY(readAll(file()).endsWith("\n[HKEY_CURRENT_USER\\Software\\New]\n\"A\"=\"b\"\n"));
}

// Changes two values in a file that also holds another key, a hex(7) value and wrapped binary
// data, and checks that these survive the rewrite.
void TestRegistry::keepsWhatItDoesNotKnow()
{
    QByteArray longData;
    // Multiples of 7 cover bytes above 127 and wrap past 255: byte 37 is 259, stored as 03. Where
    // char is signed, the high ones are negative, hence the cast to uchar before they are printed
    // as two digits.
    for (int i = 0; i < 40; ++i)
        longData.append(static_cast<char>(i * 7));
    QByteArray wrapped = "\"Long\"=hex:";
    // Lays the data out as two lines of 20 bytes: a comma, a backslash and a line break follow
    // byte 19, and no separator follows byte 39, since a trailing comma would make the value
    // malformed.
    for (int i = 0; i < 40; ++i)
        wrapped += QByteArray::number(static_cast<uchar>(longData.at(i)), 16).rightJustified(2, '0') +
                   (i == 39 ? "" : (i % 20 == 19 ? ",\\\r\n  " : ","));
    QDir().mkpath(m_dir->filePath(QStringLiteral("Kervalon")));
    writeAll(file(),
             "REGEDIT4\r\n\r\n; kept by hand\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n@=\"default\"\r\n"
             "\"List\"=hex(7):61,00,62,00,00\r\n\r\n"
             "[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\r\n\"Width\"=dword:00000064\r\n" +
                 wrapped + "\r\n\"RunnerLeft\"=dword:00000005\r\n");
    {
        Registry registry(file());
        QVERIFY(registry.OpenKey(kKey, false));
        QCOMPARE(registry.ReadBinaryData(QStringLiteral("Long")), longData);
        QVERIFY(registry.WriteInteger(QStringLiteral("width"), 425));
        QVERIFY(registry.WriteInteger(QStringLiteral("Height"), 293));
        QVERIFY(registry.CloseKey());
    }
    const QByteArray saved = readAll(file());
    // A rewrite normalizes the layout: CRLF becomes LF and the line starting with a semicolon is
    // gone, while the order of keys and values stays. The value written as "width" keeps the
    // spelling "Width" it had in the file.
    QVERIFY2(saved.startsWith("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n@=\"default\"\n"
                              "\"List\"=hex(7):61,00,62,00,00\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\n\"Width\"=dword:000001a9\n"),
             saved.constData());
    QVERIFY(saved.endsWith("\"RunnerLeft\"=dword:00000005\n\"Height\"=dword:00000125\n"));
    // Unwrapped, the Long line would take 130 characters (11 for its start, 119 for 40 bytes and
    // their commas), so this holds only if the writer wraps it again.
    for (const QByteArray& line : saved.split('\n'))
        QVERIFY2(line.size() <= 80, line.constData());
    Registry again(file());
    QVERIFY(again.OpenKey(kKey, false));
    QCOMPARE(again.ReadBinaryData(QStringLiteral("Long")), longData);
}

void TestRegistry::savesOnlyAtCloseAndOnlyChanges()
{
    {
        Registry registry(file());
        QVERIFY(registry.OpenKey(kKey, true));
        for (int i = 1; i <= 250; ++i)
            QVERIFY(registry.WriteInteger(QStringLiteral("Order%1").arg(i), i));
        // None of the 250 writes may touch the disk; the file first appears when the key is
        // closed.
        QVERIFY(!QFile::exists(file()));
        QVERIFY(registry.CloseKey());
        QVERIFY(QFile::exists(file()));
    }
    // A file in another hand-made layout is left as it is when nothing changes.
    const QByteArray handMade = "REGEDIT4\r\n; by hand\r\n" + kHeader.mid(9) + "\"Width\"=dword:000001a9\r\n";
    // The semicolon line and the CRLF ends would not survive a rewrite, so comparing the bytes
    // later reveals any save.
    writeAll(file(), handMade);
    {
        Registry registry(file());
        QVERIFY(registry.OpenKey(kKey, true));
        // 425 is 0x1a9, the value already stored, so this write succeeds without counting as a
        // change. Opening an existing key with the create flag does not count as one either.
        QVERIFY(registry.WriteInteger(QStringLiteral("Width"), 425));
        QVERIFY(registry.CloseKey());
    }
    QCOMPARE(readAll(file()), handMade);
    {
        Registry registry(file());
        QVERIFY(registry.OpenKey(kKey, true));
        QVERIFY(registry.WriteInteger(QStringLiteral("Width"), 500));
        // left open: the destructor saves
    }
    QCOMPARE(readAll(file()), kHeader + "\"Width\"=dword:000001f4\n");
}

// Apart from the rows "no header" and "binary garbage", each row adds something the reader cannot
// take as a value or key of the current user to an otherwise good file. The good part must still
// be read, so hasWidth is true wherever the valid Width line is present.
void TestRegistry::badLinesAreKeptAndTheFileBackedUp_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("kept"); // a line written back as it was
    QTest::addColumn<bool>("hasWidth");

    const QByteArray good = kHeader + "\"Width\"=dword:000001a9\n";
    // Has no line to look for: with an empty kept the later search is just for a line feed, so
    // this row rests on the backup and on Width being read.
    QTest::newRow("no header") << good.mid(9) << QByteArray() << true;
    QTest::newRow("stray line") << good + "Height=293\n" << QByteArray("Height=293") << true;
    // Nine digits are refused even though the number would fit in 32 bits; fewer than eight are
    // accepted, as reads() shows.
    QTest::newRow("dword too long") << good + "\"Height\"=dword:000000125\n"
                                    << QByteArray("\"Height\"=dword:000000125") << true;
    QTest::newRow("dword not hex") << good + "\"Height\"=dword:0000012x\n"
                                   << QByteArray("\"Height\"=dword:0000012x") << true;
    QTest::newRow("byte not hex") << good + "\"Delta\"=hex:00,0g\n"
                                  << QByteArray("\"Delta\"=hex:00,0g") << true;
    QTest::newRow("byte too long") << good + "\"Delta\"=hex:000\n" << QByteArray("\"Delta\"=hex:000") << true;
    QTest::newRow("trailing comma") << good + "\"Delta\"=hex:00,\n"
                                    << QByteArray("\"Delta\"=hex:00,") << true;
    QTest::newRow("unknown type") << good + "\"Delta\"=qword:00\n"
                                  << QByteArray("\"Delta\"=qword:00") << true;
    QTest::newRow("unterminated string") << good + "\"Name\"=\"Arial\n"
                                         << QByteArray("\"Name\"=\"Arial") << true;
    QTest::newRow("text after string") << good + "\"Name\"=\"Arial\" x\n"
                                       << QByteArray("\"Name\"=\"Arial\" x") << true;
    // The file holds a single backslash before the T. Inside a quoted string a backslash starts an
    // escape, and \T is not one the reader knows.
    QTest::newRow("unknown escape") << good + "\"Name\"=\"C:\\Temp\"\n"
                                    << QByteArray("\"Name\"=\"C:\\Temp\"") << true;
    QTest::newRow("deletion") << good + "\"Visible840\"=-\n" << QByteArray("\"Visible840\"=-") << true;
    // This Width of 1 stands before any key, so it belongs to none; the read must give 425 from
    // the line under the key.
    QTest::newRow("value before key")
        << "REGEDIT4\n\"Width\"=dword:1\n" + good.mid(9) << QByteArray("\"Width\"=dword:1") << true;
    // The kept text spans two lines, so the foreign value must stay directly under its own key.
    // Were it mixed into the current key, its 1 would replace the 425.
    QTest::newRow("values of another root")
        << good + "[HKEY_LOCAL_MACHINE\\Software]\n\"Width\"=dword:00000001\n"
        << QByteArray("[HKEY_LOCAL_MACHINE\\Software]\n\"Width\"=dword:00000001") << true;
    QTest::newRow("empty key part") << good + "[HKEY_CURRENT_USER\\Software\\\\X]\n"
                                    << QByteArray("[HKEY_CURRENT_USER\\Software\\\\X]") << true;
    QTest::newRow("unclosed key") << good + "[HKEY_CURRENT_USER\\Software\n"
                                  << QByteArray("[HKEY_CURRENT_USER\\Software") << true;
    QTest::newRow("binary garbage") << QByteArray("\x01\x02REGEDIT4", 10) << QByteArray("\x01\x02REGEDIT4")
                                    << false;
}

// Opening and closing a damaged file must leave it alone; only a real change replaces it, and then
// the original bytes go to the .bak file first.
void TestRegistry::badLinesAreKeptAndTheFileBackedUp()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, kept);
    QFETCH(bool, hasWidth);
    QDir().mkpath(m_dir->filePath(QStringLiteral("Kervalon")));
    writeAll(file(), text);
    {
        Registry registry(file());
        QCOMPARE(registry.OpenKey(kKey, false), hasWidth);
        QCOMPARE(registry.ReadInteger(QStringLiteral("Width")),
                 hasWidth ? std::optional<quint32>(425) : std::nullopt);
        // Succeeds in the garbage row too, where the OpenKey above failed and no key is open.
        QVERIFY(registry.CloseKey());
        QVERIFY(!QFile::exists(file() + ".bak")); // nothing written: nothing replaced
        QVERIFY(registry.OpenKey(kKey, true));
        QVERIFY(registry.WriteInteger(QStringLiteral("Height"), 293));
        QVERIFY(registry.CloseKey());
    }
    QCOMPARE(readAll(file() + ".bak"), text);
    const QByteArray saved = readAll(file());
    QVERIFY2(saved.contains(kept + '\n'), saved.constData());
    // The kept lines are met again on this second read. In the rows whose bad line names Height,
    // the 293 just written must still be the one found.
    Registry again(file());
    QVERIFY(again.OpenKey(kKey, false));
    QCOMPARE(again.ReadInteger(QStringLiteral("Width")),
             hasWidth ? std::optional<quint32>(425) : std::nullopt);
    QCOMPARE(again.ReadInteger(QStringLiteral("Height")), 293u);
}

void TestRegistry::readsTheRegistryEditorsEncodings_data()
{
    QTest::addColumn<QByteArray>("text");
    const QString lines = QStringLiteral("\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kervalon\\Kovrida]\r\n"
                                         "\"RunnerFontName\"=\"Ариал\"\r\n\"Width\"=dword:000001a9\r\n");
    QStringEncoder windows1251("windows-1251");
    // Carries no byte order mark, so the reader must tell the encoding from the bytes. "Ариал"
    // becomes c0 f0 e8 e0 eb, which is not valid UTF-8, the encoding Registry itself writes.
    QTest::newRow("windows-1251 REGEDIT4")
        << QByteArray(windows1251.encode(QStringLiteral("REGEDIT4") + lines));
    // The byte order mark, ff fe at the start, marks the text as UTF-16, and the signature line
    // differs from REGEDIT4 as well.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("UTF-16 version 5.00")
        << QByteArray(utf16.encode(QStringLiteral("Windows Registry Editor Version 5.00") + lines));
}

void TestRegistry::readsTheRegistryEditorsEncodings()
{
    QFETCH(QByteArray, text);
    QDir().mkpath(m_dir->filePath(QStringLiteral("Kervalon")));
    writeAll(file(), text);
    {
        Registry registry(file());
        QVERIFY(registry.OpenKey(kKey, false));
        QCOMPARE(registry.ReadString(QStringLiteral("RunnerFontName")), QStringLiteral("Ариал"));
        QCOMPARE(registry.ReadInteger(QStringLiteral("Width")), 425u);
        QVERIFY(registry.WriteInteger(QStringLiteral("Width"), 500));
        QVERIFY(registry.CloseKey());
    }
    // Saved in the program's own form; the editor's file is kept beside.
    QCOMPARE(readAll(file() + ".bak"), text);
    QCOMPARE(readAll(file()), kHeader + "\"RunnerFontName\"=\"Ариал\"\n\"Width\"=dword:000001f4\n");
}

void TestRegistry::fileNotReadIsNeverReplacedWithoutACopy()
{
    QDir().mkpath(m_dir->filePath(QStringLiteral("Kervalon")));
    // Past the size of any settings file: not read at all.
    const QByteArray huge = kHeader + "\"Width\"=dword:000001a9\n" + QByteArray(17 * 1024 * 1024, ';');
    writeAll(file(), huge);
    {
        // The copy cannot be made: a folder stands in its place. The file is left alone.
        QVERIFY(QDir().mkpath(file() + ".bak"));
        Registry registry(file());
        QVERIFY(!registry.OpenKey(kKey, false));
        QVERIFY(registry.OpenKey(kKey, true));
        QVERIFY(registry.WriteInteger(QStringLiteral("Height"), 293));
        // The backup comes before the replacement: if it fails, so does the close, and the file
        // keeps its bytes.
        QVERIFY(!registry.CloseKey());
        QVERIFY(readAll(file()) == huge);
        // Clears the way for the copy, so that the second CloseKey can retry the same save without
        // the value being written again.
        QVERIFY(QDir().rmdir(file() + ".bak"));
        QVERIFY(registry.CloseKey()); // the changes stayed pending
    }
    QVERIFY(readAll(file() + ".bak") == huge);
    // Width is absent because the big file was never loaded; it survives only in the copy.
    QCOMPARE(readAll(file()), kHeader + "\"Height\"=dword:00000125\n");
}

void TestRegistry::readsManyValuesAndKeys()
{
    // Reading is linear in the number of values: a quadratic reader takes minutes here.
    constexpr int count = 80000;
    QByteArray text = kHeader;
    // The dwords are written without leading zeros, so the input is readable but not in the form
    // Registry saves.
    for (int i = 0; i < count; ++i)
        text += "\"Value" + QByteArray::number(i) + "\"=dword:" + QByteArray::number(i, 16) + '\n';
    for (int i = 0; i < count / 10; ++i)
        text += "[HKEY_CURRENT_USER\\Software\\Other\\Key" + QByteArray::number(i) + "]\n\"A\"=\"b\"\n";
    QDir().mkpath(m_dir->filePath(QStringLiteral("Kervalon")));
    writeAll(file(), text);
    {
        Registry registry(file());
        QVERIFY(registry.OpenKey(kKey, false));
        QCOMPARE(registry.ReadInteger(QStringLiteral("value0")), 0u);
        QCOMPARE(registry.ReadInteger(QStringLiteral("VALUE79999")), 79999u);
        QVERIFY(registry.WriteInteger(QStringLiteral("Value40000"), 1));
        // Moves to another key without closing the first. The change to Value40000 stays pending
        // and is saved by the single CloseKey below.
        QVERIFY(registry.OpenKey(QStringLiteral("\\Software\\Other\\Key7999"), false));
        QCOMPARE(registry.ReadString(QStringLiteral("a")), QStringLiteral("b"));
        QVERIFY(registry.CloseKey());
    }
    // Everything in the file was understood, so it is replaced without a backup.
    QVERIFY(!QFile::exists(file() + ".bak"));
    QByteArray expected = text;
    expected.replace("\"Value40000\"=dword:9c40", "\"Value40000\"=dword:00000001");
    const QByteArray saved = readAll(file());
    // The texts cannot be compared whole, since saving pads every dword to eight digits: 40001
    // goes from 9c41 to 00009c41. The line count shows that nothing was lost, with 8000 blank
    // lines added for the 8000 other keys.
    QCOMPARE(saved.count('\n'), expected.count('\n') + count / 10); // a blank line before each key
    QVERIFY(saved.contains("\"Value40000\"=dword:00000001\n\"Value40001\"=dword:00009c41\n"));
}

// A caller that stops at the first refused write must learn at once that saving is impossible, not
// after a long run of writes that seemed to work. OpenKey still succeeds, as it creates the key
// only in memory.
void TestRegistry::failedSaveFailsTheFirstWrite()
{
    // The settings folder cannot be made: a file stands where it should be.
    writeAll(m_dir->filePath(QStringLiteral("Kervalon")), "not a folder");
    Registry registry(file());
    QVERIFY(registry.OpenKey(kKey, true));
    int written = 0;
    for (int i = 1; i <= 122; ++i) {
        if (!registry.WriteInteger(QStringLiteral("Visible%1").arg(i), 1))
            break;
        ++written;
    }
    QCOMPARE(written, 0);
    QVERIFY(!registry.CloseKey()); // the key made in memory cannot be saved either
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("Kervalon"))), QByteArray("not a folder"));
}

// The format holds one value per line, so a line feed in a string or a carriage return in a name
// would split the entry. Such writes are refused and leave nothing behind, in memory or in the
// file.
void TestRegistry::refusesLineBreaks()
{
    Registry registry(file());
    QVERIFY(registry.OpenKey(kKey, true));
    QVERIFY(!registry.WriteString(QStringLiteral("Name"), QStringLiteral("two\nlines")));
    QVERIFY(!registry.WriteInteger(QStringLiteral("Bad\rName"), 1));
    QVERIFY(!registry.ReadString(QStringLiteral("Name")));
    QVERIFY(registry.WriteString(QStringLiteral("Name"), QStringLiteral("one line")));
    QVERIFY(registry.CloseKey());
    QCOMPARE(readAll(file()), kHeader + "\"Name\"=\"one line\"\n");
}

// XDG_CONFIG_HOME wins when set; without it the path falls back to .config under HOME. Only the
// name is computed, so /srv/config need not exist.
void TestRegistry::defaultFileNameFollowsXdg()
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", "/srv/config");
    QCOMPARE(Registry::defaultFileName(), QStringLiteral("/srv/config/Kervalon/Kovrida.reg"));
    qunsetenv("XDG_CONFIG_HOME");
    // The environment holds bytes, so the path is converted to the encoding used for file names.
    qputenv("HOME", QFile::encodeName(m_dir->path()));
    QCOMPARE(Registry::defaultFileName(), m_dir->filePath(QStringLiteral(".config/Kervalon/Kovrida.reg")));
    qputenv("HOME", home);
    // qgetenv gives an empty array for an unset variable, so in that case it is left unset instead
    // of being set to an empty string.
    if (!config.isEmpty())
        qputenv("XDG_CONFIG_HOME", config);
}

// Generates a main that runs the slots without creating an application object. The moc file is
// included after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(TestRegistry)
#include "tst_registry.moc"
