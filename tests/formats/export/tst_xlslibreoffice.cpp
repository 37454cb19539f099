#include "ExportFixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace ExportFixture;

// LibreOffice Calc opens the workbook, in either form, and shows every cell as the program
// displays it: the dates through their date format, the rates through theirs, the text intact.
class TestXlsLibreOffice : public QObject
{
    Q_OBJECT

private slots:
    void calcShowsTheCells_data();
    void calcShowsTheCells();
};

void TestXlsLibreOffice::calcShowsTheCells_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<ExportFormat>("format");
    QTest::newRow("Excel 97-2003") << "xls" << ExportFormat::Xls;
    QTest::newRow("Excel 2007+") << "xlsx" << ExportFormat::Xlsx;
}

void TestXlsLibreOffice::calcShowsTheCells()
{
    QFETCH(QString, extension);
    QFETCH(ExportFormat, format);
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    QVERIFY2(!soffice.isEmpty(), "LibreOffice (libreoffice-calc-nogui) is not installed");

    QTemporaryDir dir;
    const QString workbook = dir.filePath(QStringLiteral("rates.") + extension);
    QVERIFY(saveBytes(workbook, render(format, table())));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    // The C locale, whatever the machine's: numbers shown with a decimal point.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Its own profile, so that it neither meets a running LibreOffice nor touches the user's.
    process.start(
        soffice, {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                  QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"), QStringLiteral("--outdir"),
                  dir.filePath(QStringLiteral("out")), workbook});
    QVERIFY(process.waitForFinished(240000));
    QCOMPARE(process.exitCode(), 0);

    const QJsonObject read = readBack({QStringLiteral("csv"), dir.filePath(QStringLiteral("out/rates.csv"))});
    QVERIFY2(!read.contains(QStringLiteral("error")),
             qPrintable(read.value(QStringLiteral("error")).toString()));
    const QList<QStringList> expected{
        {"Дата", "Курс", "Примечание, \"ЦБ\""},
        {"14.12.2026", "31.5 р.", "Курс \"ЦБ\", с запятой"},
        {"01.01.2000", "1234.5678 р.", "две\nстроки\tи таб; Ёё € ω {\\} <b>&amp;"},
        {"", "н/д", ""},
    };
    QCOMPARE(rows(read), expected);
}

QTEST_GUILESS_MAIN(TestXlsLibreOffice)
#include "tst_xlslibreoffice.moc"
