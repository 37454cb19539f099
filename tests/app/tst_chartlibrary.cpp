#include "MainWindowParts.h"
#include "ModalAnswers.h"
#include "NamedChild.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "system/clock/Clock.h"
#include "widgets/DateEdit.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

bool chartLibraryLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libkovrida-chart.so");
}

} // namespace

// The chart window comes from its own library, loaded at the first chart, as in the program:
// this test links the main window alone. The library uses the program's own copies of what lies
// below it: the date the test fixed, and the program's date field, found by its type.
class TestChartLibrary : public QObject
{
    Q_OBJECT

private slots:
    void chartWindowFromItsLibrary();
};

void TestChartLibrary::chartWindowFromItsLibrary()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(QDate(2024, 3, 15));
    const UserSandbox sandbox;
    // Nothing of the chart reaches a real service.
    qputenv("KOVRIDA_RATES_URL", "http://127.0.0.1:9");
    TfmMain window({}, sandbox.path());
    window.showAsStarted();
    QToolButton* chartButton = rowButton(window, 31, "sb1");
    QVERIFY(chartButton);
    QVERIFY2(!chartLibraryLoaded(), "the chart library is loaded before the first chart");

    QByteArray className;
    QString caption;
    QDate start;
    ModalAnswers::atModal<QDialog>([&](QDialog* dialog) {
        className = dialog->metaObject()->className();
        caption = dialog->windowTitle();
        // The error box of a library that did not load says so in the comparison below.
        if (className != "TfmDiag") {
            dialog->reject();
            return;
        }
        if (const auto* startDate = namedChild<DateEdit>(*dialog, "edStartDate"))
            start = startDate->date();
        QTest::mouseClick(namedChild<QPushButton>(*dialog, "Button1"), Qt::LeftButton);
    });
    QTest::mouseClick(chartButton, Qt::LeftButton);
    QCOMPARE(className, QByteArray("TfmDiag"));
    QCOMPARE(caption, QStringLiteral("Диаграмма \"Доллар США\""));
    QCOMPARE(start, QDate(2024, 3, 15));
    QVERIFY(chartLibraryLoaded());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestChartLibrary)
#include "tst_chartlibrary.moc"
