#include "ArchiveFixture.h"
#include "MainWindowParts.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "app/MainForm.h"
#include "chart/DiagForm.h"
#include "system/clock/Clock.h"
#include "widgets/DateEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The chart button of a board row opens the chart window of that row's currency: its caption
// names it, the reference list leaves it out and the chart drawn is of its rates.
class TestChartButton : public QObject
{
    Q_OBJECT

private slots:
    void opensChartOfRow();
};

void TestChartButton::opensChartOfRow()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(QDate(2024, 3, 15));
    QTemporaryDir sandbox;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.filePath(QStringLiteral("config"))));
    qputenv("TMPDIR", QFile::encodeName(sandbox.path()));
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    {
        ArchiveTable archive;
        QVERIFY(archive.open(sandbox.path()));
        QVERIFY(storeRate(archive, 840, QDate(2024, 3, 15), 92.5));
        QVERIFY(storeRate(archive, 978, QDate(2024, 3, 15), 100.25));
    }
    TfmMain window({}, sandbox.path());
    window.showAsStarted();
    QToolButton* chartButton = rowButton(window, 31, "sb1");
    QVERIFY(chartButton);

    QString caption;
    bool chartedLeftOut = false;
    int referenceCount = 0;
    QString reference;
    QDate start;
    QString drawn;
    QString problem;
    ModalAnswers::atModal<TfmDiag>([&](TfmDiag* diag) {
        if (!QTest::qWaitForWindowActive(diag))
            return;
        caption = diag->windowTitle();
        const auto* references = namedChild<QComboBox>(*diag, "cbValuta");
        // The charted currency is the one the reference list leaves out.
        chartedLeftOut = references->findData(31) == -1 && references->findData(30) >= 0;
        referenceCount = references->count();
        reference = references->currentText();
        start = namedChild<DateEdit>(*diag, "edStartDate")->date();
        // "Получить курсы" over today, against the rouble: the day the archive holds.
        ModalAnswers::answerNextMessageBox(QMessageBox::Ok, &problem);
        QTest::mouseClick(namedChild<QPushButton>(*diag, "Button2"), Qt::LeftButton);
        drawn = namedChild<QWidget>(*diag, "chRate")->accessibleDescription();
        QTest::mouseClick(namedChild<QPushButton>(*diag, "Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(chartButton, Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("Диаграмма \"Доллар США\""));
    QVERIFY(chartedLeftOut);
    QCOMPARE(referenceCount, 135);
    QCOMPARE(reference, QStringLiteral("Рубль"));
    QCOMPARE(start, QDate(2024, 3, 15));
    QCOMPARE(problem, QString());
    QVERIFY2(drawn.startsWith(QStringLiteral("Точек: 1; первая 15.03.2024: 92,5000;")), qPrintable(drawn));
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestChartButton)
#include "tst_chartbutton.moc"
