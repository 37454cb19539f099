#include "ModalAnswers.h"
#include "NamedChild.h"
#include "RatesService.h"
#include "UserSandbox.h"
#include "app/MainForm.h"
#include "system/clock/Clock.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The desktop copy holds the archive open while another program shortens it (truncate, an older
// copy put over it): the next refresh that reads the archive says so, and the window goes on.
class TestArchiveShortened : public QObject
{
    Q_OBJECT

private slots:
    void refreshAfterTheArchiveWasShortened();
};

void TestArchiveShortened::refreshAfterTheArchiveWasShortened()
{
    const QDate today(2024, 3, 15);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    Clock::setToday(today);
    RatesService service(
        QJsonObject{{today.toString("dd.MM.yyyy"), QJsonObject{{"R01235", QJsonArray{"1", "28,6123"}},
                                                               {"R01239", QJsonArray{"1", "34,7500"}},
                                                               {"R01035", QJsonArray{"1", "50,0000"}}}}});
    QVERIFY(service.isRunning());
    service.publish();
    UserSandbox sandbox;
    {
        TfmMain earlier({}, sandbox.path());
        earlier.showAsStarted();
        QTest::mouseClick(namedChild<QPushButton>(earlier, "btOk"), Qt::LeftButton);
        QCOMPARE(earlier.findChild<QLabel*>("lbRatesStatus")->text(),
                 QStringLiteral("Курсы ЦБ РФ на 15.03.2024"));
    }
    // Started again over the archive of that day's rates, which it maps as it opens it.
    TfmMain window({}, sandbox.path());
    window.showAsStarted();
    auto* status = window.findChild<QLabel*>("lbRatesStatus");

    QVERIFY(QFile::resize(sandbox.filePath(QStringLiteral("Valuta.DBF")), 0));
    QString shown;
    ModalAnswers::acceptNextMessageBox(&window, &shown);
    QTest::mouseClick(namedChild<QPushButton>(window, "btOk"), Qt::LeftButton);
    const QString reason = QStringLiteral("Не удалось прочитать файл «Valuta.DBF»");
    QTRY_VERIFY2(shown.contains(reason), qPrintable(shown));
    QVERIFY2(status->text().contains(reason), qPrintable(status->text()));
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestArchiveShortened)
#include "tst_archiveshortened.moc"
