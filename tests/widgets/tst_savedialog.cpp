/*
 * Checks how SaveDialog::withExtension completes a file name, using rows of name, extension and
 * expected result. The function works on strings alone, so no dialog is opened and no file is
 * written.
 */
#include "widgets/SaveDialog.h"

#include <QTest>

// The extension rule shared by every save; the question about a completed name is tested with
// the saves that use it.
class TestSaveDialog : public QObject
{
    Q_OBJECT

private slots:
    void extensionRule_data();
    void extensionRule();
};

void TestSaveDialog::extensionRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("saved");
    QTest::newRow("no extension") << "/tmp/report"
                                  << "bmp"
                                  << "/tmp/report.bmp";
    // The ending is compared without looking for a dot, so these letters already count as the
    // extension.
    QTest::newRow("letters without a dot") << "/tmp/reportbmp"
                                           << "bmp"
                                           << "/tmp/reportbmp";
    // Case is ignored in the comparison, and the name keeps its own spelling.
    QTest::newRow("upper case") << "/tmp/report.EMF"
                                << "emf"
                                << "/tmp/report.EMF";
    QTest::newRow("another format's extension") << "/tmp/report.emf"
                                                << "wmf"
                                                << "/tmp/report.emf.wmf";
    // Only the end of the name counts: .html contains htm but does not end with it, so .htm is
    // added.
    QTest::newRow("longer extension ending otherwise") << "/tmp/rates.html"
                                                       << "htm"
                                                       << "/tmp/rates.html.htm";
}

void TestSaveDialog::extensionRule()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QFETCH(QString, saved);
    QCOMPARE(SaveDialog::withExtension(name, extension), saved);
}

QTEST_MAIN(TestSaveDialog)
#include "tst_savedialog.moc"
