/*
 * Turns small in-memory documents into lists of text lines and compares them with what XmlScanner
 * should report. The helper describe() loads a document, steps the scanner to its end and writes
 * each part as one line, so a row of the data table states a whole document's outcome. parts()
 * runs once for each row of parts_data(). The remaining tests cover a declared encoding and a file
 * that cannot be read. No scanner is shared between tests.
 */
#include "formats/xml/XmlScanner.h"

#include <QTest>

namespace {

// The parts of a document written as one line each: kind, name, then content or attributes.
QStringList describe(const QByteArray& document)
{
    XmlScanner scanner;
    scanner.loadFromBuffer(document);
    QStringList parts;
    // The cur... accessors are read only after scan() returned true. A fault also ends the loop,
    // so a broken document shows as a shorter list and not as an error.
    while (scanner.scan()) {
        QString line;
        switch (scanner.curPartType()) {
        case XmlScanner::Part::StartTag:
            line = QStringLiteral("start ");
            break;
        case XmlScanner::Part::EmptyTag:
            line = QStringLiteral("empty ");
            break;
        case XmlScanner::Part::EndTag:
            line = QStringLiteral("end ");
            break;
        case XmlScanner::Part::Content:
            line = QStringLiteral("content ");
            break;
        }
        line += scanner.curName();
        if (scanner.curPartType() == XmlScanner::Part::Content)
            line += QStringLiteral(" [") + scanner.curContent() + u']';
        // Attributes are written in the order the scanner gives them, so the rows check its
        // sorting. The loop runs for content and end tags too, where leftover attributes of an
        // earlier tag would show.
        for (const XmlScanner::Attribute& attribute : scanner.curAttr())
            line += u' ' + attribute.name + u'=' + attribute.value;
        parts.append(line);
    }
    return parts;
}

} // namespace

class TestXmlScanner : public QObject
{
    Q_OBJECT

private slots:
    void parts_data();
    void parts();
    void decodesWindows1251();
    void missingFileIsEmpty();
};

void TestXmlScanner::parts_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("attributes sorted by name, content named by the last tag")
        << QByteArray("<?xml version=\"1.0\"?><Record Id=\"R01375\" Date=\"28.08.2021\"><Nominal>1</Nominal>"
                      "<Value>11,4177</Value></Record>")
        << QStringList{"start Record Date=28.08.2021 Id=R01375",
                       "start Nominal",
                       "content Nominal [1]",
                       "end Nominal",
                       "start Value",
                       "content Value [11,4177]",
                       "end Value",
                       "end Record"};
    // Upper-case letters have lower codes than lower-case ones, so B comes before b, and Ab before
    // B.
    QTest::newRow("sorting is byte-wise and case-sensitive")
        << QByteArray("<a b=\"1\" B=\"2\" Ab=\"3\"/>") << QStringList{"empty a Ab=3 B=2 b=1"};
    QTest::newRow("empty-element tag apart from an empty element")
        << QByteArray("<r><e/><f></f></r>") << QStringList{"start r", "empty e", "start f", "end f", "end r"};
    QTest::newRow("white space trimmed and packed, entities resolved, blank content dropped")
        << QByteArray("<ValCurs>\r\n    Error\t in  &amp; \r\n parameters\r\n</ValCurs>\r\n")
        << QStringList{"start ValCurs", "content ValCurs [Error in & parameters]", "end ValCurs"};
    QTest::newRow("content after an end tag keeps that tag's name")
        << QByteArray("<a><b/>tail</a>") << QStringList{"start a", "empty b", "content b [tail]", "end a"};
    QTest::newRow("comments and processing instructions are skipped")
        << QByteArray("<!-- c --><?pi x?><a><!-- d -->t</a>")
        << QStringList{"start a", "content a [t]", "end a"};
    // The parts before the fault stay valid, and no end lines are made up for the open a and c.
    QTest::newRow("not well formed: ends at the fault")
        << QByteArray("<a><b>1</b><c>")
        << QStringList{"start a", "start b", "content b [1]", "end b", "start c"};
    // The br is never closed, so the end tag of body does not match and the scan stops there.
    QTest::newRow("an HTML page") << QByteArray("<html><body><p>Подождите<br></body></html>")
                                  << QStringList{"start html", "start body", "start p",
                                                 "content p [Подождите]", "start br"};
}

void TestXmlScanner::parts()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, expected);
    QCOMPARE(describe(document), expected);
}

void TestXmlScanner::decodesWindows1251()
{
    // The letters are single bytes that do not form valid UTF-8, so the expected name appears only
    // if the declared encoding is followed.
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><Name>\xc4\xee\xeb\xeb\xe0\xf0</Name>";
    QCOMPARE(describe(document), (QStringList{"start Name", "content Name [Доллар]", "end Name"}));
}

void TestXmlScanner::missingFileIsEmpty()
{
    XmlScanner scanner;
    scanner.loadFromFile(QStringLiteral("/nonexistent/file.xml"));
    QVERIFY(!scanner.scan());
}

QTEST_APPLESS_MAIN(TestXmlScanner)
#include "tst_xmlscanner.moc"
