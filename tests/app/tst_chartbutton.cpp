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

// The chart button of a board row opens the chart window of that row's currency.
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
    TfmMain window({}, sandbox.path());
    window.showAsStarted();
    QToolButton* chartButton = rowButton(window, 31, "sb1");
    QVERIFY(chartButton);

    QString caption;
    bool chartedLeftOut = false;
    int referenceCount = 0;
    QString reference;
    QDate start;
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
        QTest::mouseClick(namedChild<QPushButton>(*diag, "Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(chartButton, Qt::LeftButton);
    QCOMPARE(caption, QStringLiteral("Диаграмма \"Доллар США\""));
    QVERIFY(chartedLeftOut);
    QCOMPARE(referenceCount, 135);
    QCOMPARE(reference, QStringLiteral("Рубль"));
    QCOMPARE(start, QDate(2024, 3, 15));
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestChartButton)
#include "tst_chartbutton.moc"
