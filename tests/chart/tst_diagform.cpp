#include "ArchiveFixture.h"
#include "Catalogue.h"
#include "ChartPicture.h"
#include "DateEdit.h"
#include "DiagForm.h"
#include "DiagSaveForm.h"
#include "FileBytes.h"
#include "KeyboardWalk.h"
#include "MetafileWalkers.h"
#include "ModalAnswers.h"
#include "RateChartView.h"
#include "RatesFixture.h"
#include "SaveDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImageReader>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>
#include <QValueAxis>

#include <cmath>

namespace {

const int usd = indexOfValutaId(840);
const int eur = indexOfValutaId(978);
const QString Caption = QStringLiteral("Диаграмма \"Доллар США\"");
const QString Title =
    QStringLiteral("Диаграмма \"Доллар США\"/\"Евро\" за период с 01.03.2024 по 05.03.2024");

QDate march(int day)
{
    return QDate(2024, 3, day);
}

// Handles the next modal dialog of type T from inside its event loop; the handler closes it.
template <typename T, typename Handler> void whenModal(Handler handle)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            handle(dialog);
        }
    });
    timer->start();
}

// Runs a program of the system; its standard output, or a null string when it failed.
QString run(const QString& program, const QStringList& arguments, QString* failure)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *failure = program + QStringLiteral(" is not installed (tools/packages.sh installs it)");
        return {};
    }
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *failure =
            program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Chooses printing to a PDF file in the print dialog, types the file's name and presses "Print".
void printToPdf(QPrintDialog* dialog, const QString& pdf)
{
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    if (!printers || !fileName || !buttons) {
        dialog->reject();
        return;
    }
    printers->setCurrentIndex(printers->count() - 1); // printing to a PDF file comes last
    fileName->selectAll();
    QTest::keyClicks(fileName, pdf);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

const DrawnShape* redLine(const MetafileContents& contents, qsizetype points)
{
    for (const DrawnShape& line : contents.polylines)
        if (line.pen.color == qRgb(255, 0, 0) && line.polygons.first().size() == points)
            return &line;
    return nullptr;
}

bool hasText(const MetafileContents& contents, const QString& text)
{
    return std::any_of(contents.texts.cbegin(), contents.texts.cend(),
                       [&text](const DrawnText& drawn) { return drawn.text == text; });
}

} // namespace

class TestDiagForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void referenceListOnActivation();
    void referenceListWithoutActivation();
    void chartJoinsDaysWithBothRates();
    void noDataWarning();
    void periodMessages_data();
    void periodMessages();
    void saveFollowsFileDialogFilter();
    void replacingACompletedNameIsAsked();
    void failedRequestIsShownAndWindowGoesOn();
    void metafileReadByOtherPrograms_data();
    void metafileReadByOtherPrograms();
    void clipboardGetsChosenFormat_data();
    void clipboardGetsChosenFormat();
    void printsOnePageLandscape();
    void printCancelledOrFailed();
    void enterPressesFocusedButton();

private:
    void makeChart();

    std::unique_ptr<RatesFixture> m_fixture;
    std::unique_ptr<SaveDialog> m_saveDialog;
    std::unique_ptr<TfmDiag> m_diag;
};

void TestDiagForm::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

void TestDiagForm::init()
{
    m_fixture = std::make_unique<RatesFixture>();
    QVERIFY(m_fixture->archive.isOpen());
    m_saveDialog = std::make_unique<SaveDialog>(nullptr);
    m_diag = std::make_unique<TfmDiag>(usd, m_fixture->lookup, m_fixture->client, *m_saveDialog);
    m_diag->setWindowTitle(Caption);
    m_diag->show();
    QVERIFY(QTest::qWaitForWindowActive(m_diag.get()));
}

void TestDiagForm::cleanup()
{
    m_diag.reset();
    m_saveDialog.reset();
    m_fixture.reset();
}

// Dollar and euro with gaps: only the 1st, 2nd and 5th have both; nothing answers online.
void TestDiagForm::makeChart()
{
    for (int day : {1, 2, 4, 5})
        m_fixture->store(usd, march(day), 90.0 + day);
    for (int day : {1, 2, 3, 5})
        m_fixture->store(eur, march(day), 100.0 + day);
    m_diag->edStartDate->setDate(march(1));
    m_diag->edEndDate->setDate(march(5));
    m_diag->cbValuta->setCurrentIndex(m_diag->cbValuta->findData(eur));
    m_diag->Button2->click();
}

void TestDiagForm::referenceListOnActivation()
{
    QCOMPARE(m_diag->cbValuta->count(), ValutaCount - 1);
    QCOMPARE(m_diag->cbValuta->currentText(), QStringLiteral("Рубль"));
    QCOMPARE(m_diag->cbValuta->currentData().toInt(), RoubleIndex);
    QCOMPARE(m_diag->cbValuta->findData(usd), -1);
    QCOMPARE(m_diag->cbValuta->itemData(usd - 1).toInt(), usd - 1);
    QCOMPARE(m_diag->cbValuta->itemData(usd).toInt(), usd + 1);
    QVERIFY(!m_diag->chRate->isVisible());
    QVERIFY(!m_diag->btPrint->isEnabled());
    QVERIFY(!m_diag->btSave->isEnabled());

    // A later activation keeps the user's choice.
    m_diag->cbValuta->setCurrentIndex(5);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Kovrida"), QStringLiteral("…"), QMessageBox::Ok,
                    m_diag.get());
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    box.close();
    m_diag->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_diag.get()));
    QCOMPARE(m_diag->cbValuta->count(), ValutaCount - 1);
    QCOMPARE(m_diag->cbValuta->currentIndex(), 5);
}

void TestDiagForm::referenceListWithoutActivation()
{
    TfmDiag diag(eur, m_fixture->lookup, m_fixture->client, *m_saveDialog);
    QVERIFY(!diag.isActiveWindow());
    QCOMPARE(diag.cbValuta->count(), ValutaCount - 1);
    QCOMPARE(diag.cbValuta->currentText(), QStringLiteral("Рубль"));
    QCOMPARE(diag.cbValuta->findData(eur), -1);
    QVERIFY(diag.cbValuta->findData(usd) >= 0);
}

void TestDiagForm::chartJoinsDaysWithBothRates()
{
    makeChart();
    RateChartView* chart = m_diag->chRate;
    QVERIFY(chart->isVisible());
    QVERIFY(m_diag->btPrint->isEnabled());
    QVERIFY(m_diag->btSave->isEnabled());
    QCOMPARE(chart->title(), Title);
    QVERIFY(!chart->chart()->legend()->isVisible());
    QCOMPARE(chart->Series1->pen().color(), QColor(255, 0, 0));
    QCOMPARE(m_diag->CursList.Count(), 0);

    const QList<QPointF> points = chart->Series1->points();
    const QList<QDate> days{march(1), march(2), march(5)};
    QCOMPARE(points.size(), days.size());
    for (qsizetype i = 0; i < days.size(); ++i) {
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(qint64(points.at(i).x())).date(), days.at(i));
        QCOMPARE(points.at(i).y(), (90.0 + days.at(i).day()) / (100.0 + days.at(i).day()));
    }
    // The rate axis steps by a multiple of 0.005 and holds every point.
    const double step = chart->rateAxis->tickInterval();
    QVERIFY(step >= RateChartView::LeftAxisIncrement);
    QVERIFY(std::abs(step / RateChartView::LeftAxisIncrement -
                     std::round(step / RateChartView::LeftAxisIncrement)) < 1e-6);
    for (const QPointF& point : points)
        QVERIFY(point.y() >= chart->rateAxis->min() && point.y() <= chart->rateAxis->max());
    QCOMPARE(chart->dateAxis->min().date(), march(1));
    QCOMPARE(chart->dateAxis->max().date(), march(5));
}

void TestDiagForm::noDataWarning()
{
    m_diag->edStartDate->setDate(march(1));
    m_diag->edEndDate->setDate(march(3));
    m_diag->cbValuta->setCurrentIndex(m_diag->cbValuta->findData(eur));
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        icon = box->icon();
        box->accept();
    });
    m_diag->Button2->click();
    QCOMPARE(message, QStringLiteral("Нет данных для построения диаграммы"));
    QCOMPARE(icon, QMessageBox::Warning);
    QVERIFY(!m_diag->chRate->isVisible());
    QVERIFY(!m_diag->btPrint->isEnabled());
    QVERIFY(!m_diag->btSave->isEnabled());
    QCOMPARE(m_diag->cbValuta->currentText(), QStringLiteral("Евро"));
}

void TestDiagForm::periodMessages_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("end before start") << "10.01.2026"
                                      << "09.01.2026"
                                      << "Не введена конечная дата периода"
                                      << "edEndDate";
    QTest::newRow("no end") << "10.01.2026"
                            << ""
                            << "Не введена конечная дата периода"
                            << "edEndDate";
    QTest::newRow("no start") << ""
                              << "09.01.2026"
                              << "Не введена начальная дата периода"
                              << "edStartDate";
}

void TestDiagForm::periodMessages()
{
    makeChart();
    const int requestsBefore = int(m_fixture->requests().size());
    QFETCH(QString, start);
    QFETCH(QString, end);
    m_diag->edStartDate->setText(start);
    m_diag->edEndDate->setText(end);
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        icon = box->icon();
        box->accept();
    });
    m_diag->Button2->click();
    QTEST(message, "message");
    QCOMPARE(icon, QMessageBox::Critical);
    QTEST(m_diag->focusWidget()->objectName(), "focus");
    // The chart made before stays as it was.
    QVERIFY(m_diag->chRate->isVisible());
    QVERIFY(m_diag->btSave->isEnabled());
    QCOMPARE(m_diag->chRate->title(), Title);
    QCOMPARE(int(m_fixture->requests().size()), requestsBefore);
}

void TestDiagForm::saveFollowsFileDialogFilter()
{
    makeChart();
    QTemporaryDir dir;
    QString saveCaption;
    bool opensOnBmpAndClipboard = false;
    QString offeredFilter;
    whenModal<TfmDiagSave>([&](TfmDiagSave* save) {
        saveCaption = save->windowTitle();
        opensOnBmpAndClipboard = save->format() == PictureFormat::Bmp && !save->toFile();
        save->formatButtons->button(int(PictureFormat::Emf))->click();
        save->saveToButtons->buttons().last()->click();
        whenModal<QFileDialog>([&](QFileDialog* files) {
            offeredFilter = files->selectedNameFilter();
            files->selectNameFilter(PictureFormats::nameFilter(PictureFormat::Bmp));
            // Typed as a user types it, in the folder the dialog shows.
            files->setDirectory(dir.path());
            files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("report"));
            QMetaObject::invokeMethod(files, "accept");
        });
        save->Button1->click();
    });
    m_diag->btSave->click();

    QCOMPARE(saveCaption, QStringLiteral("Сохраниние диаграммы"));
    QVERIFY(opensOnBmpAndClipboard);
    QCOMPARE(offeredFilter, QStringLiteral("Файлы EMF (*.emf)"));
    const QString saved = dir.filePath(QStringLiteral("report.bmp"));
    QImageReader reader(saved);
    QCOMPARE(reader.format(), QByteArray("bmp"));
    const QImage image = reader.read();
    QCOMPARE(image.size(), m_diag->chRate->size());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.bmp")});
}

void TestDiagForm::replacingACompletedNameIsAsked()
{
    makeChart();
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("report.bmp"));
    writeAll(saved, "old");
    // Saves as "report" with the BMP type, which names the existing report.bmp.
    const auto save = [&](QMessageBox::StandardButton answer, QString* question) {
        whenModal<TfmDiagSave>([&, answer, question](TfmDiagSave* dialog) {
            dialog->saveToButtons->buttons().last()->click();
            whenModal<QFileDialog>([&, answer, question](QFileDialog* files) {
                files->setDirectory(dir.path());
                files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("report"));
                whenModal<QMessageBox>([answer, question](QMessageBox* box) {
                    *question = box->text();
                    box->button(answer)->click();
                });
                QMetaObject::invokeMethod(files, "accept");
            });
            dialog->Button1->click();
        });
        m_diag->btSave->click();
    };
    QString question;
    save(QMessageBox::No, &question);
    QCOMPARE(question, QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(saved));
    QCOMPARE(readAll(saved), QByteArray("old"));
    question.clear();
    save(QMessageBox::Yes, &question);
    QVERIFY(!question.isEmpty());
    QCOMPARE(QImageReader(saved).format(), QByteArray("bmp"));
}

void TestDiagForm::failedRequestIsShownAndWindowGoesOn()
{
    // The service asks for proxy credentials, which this window's client has none to give.
    QVERIFY(m_fixture->startService({}, QStringLiteral("proxy")));
    m_diag->edStartDate->setDate(march(1));
    m_diag->edEndDate->setDate(march(2));
    m_diag->edEndDate->setFocus();
    QString shown;
    whenModal<QMessageBox>([&shown](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    // Enter in the date box presses the window's default button, "Получить курсы".
    QTest::keyClick(m_diag->edEndDate, Qt::Key_Return);
    QTRY_COMPARE(shown, QStringLiteral("Невозможно установить соединение."));
    QVERIFY(!m_diag->chRate->isVisible());
    QVERIFY(!m_diag->btSave->isEnabled());

    // The window goes on: with the service answering, the same keys make the chart.
    QVERIFY(m_fixture->startService({}));
    for (int day : {1, 2})
        m_fixture->store(usd, march(day), 90.0 + day);
    m_diag->edEndDate->setFocus();
    QTest::keyClick(m_diag->edEndDate, Qt::Key_Return);
    QTRY_VERIFY(m_diag->chRate->isVisible());
    QVERIFY(m_diag->btSave->isEnabled());
}

void TestDiagForm::metafileReadByOtherPrograms_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("emf") << int(PictureFormat::Emf);
    QTest::newRow("wmf") << int(PictureFormat::Wmf);
}

void TestDiagForm::metafileReadByOtherPrograms()
{
    QFETCH(int, format);
    makeChart();
    QTemporaryDir dir;
    const QString picture =
        dir.filePath(QStringLiteral("chart.") + PictureFormats::extension(PictureFormat(format)));
    const QString svg = dir.filePath(QStringLiteral("chart.svg"));
    ChartPicture::saveToFile(*m_diag->chRate, PictureFormat(format), picture);
    QString failure;

    if (PictureFormat(format) == PictureFormat::Emf) {
        EmfHeader header;
        const MetafileContents contents = walkEmf(readAll(picture), &header);
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        QCOMPARE(header.device, m_diag->chRate->size());
        QVERIFY2(hasText(contents, Title), "the title is not an EMF text record");
        QVERIFY2(redLine(contents, 3), "no red polyline through the three points");
        run(QStringLiteral("emf2svg-conv"), {QStringLiteral("-i"), picture, QStringLiteral("-o"), svg},
            &failure);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString converted = QString::fromUtf8(readAll(svg));
        QVERIFY2(converted.contains(QString(Title).replace(u'"', QStringLiteral("&quot;"))) ||
                     converted.contains(Title),
                 "the converted picture lacks the title");
        QVERIFY(converted.contains(QStringLiteral("#FF0000"), Qt::CaseInsensitive));
        return;
    }

    WmfHeader header;
    const MetafileContents contents = walkWmf(readAll(picture), &header);
    QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
    QCOMPARE(header.boundingBox.size(), m_diag->chRate->size());
    run(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), svg, picture}, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString output = QString::fromLatin1(readAll(svg));
    // libwmf copies the text bytes as they are (windows-1251), one element per placed character.
    static const QRegularExpression textElement(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    QByteArray textBytes;
    for (const QRegularExpressionMatch& match : textElement.globalMatch(output))
        textBytes += match.captured(1).trimmed().toLatin1();
    const QString text =
        QString(QStringDecoder("windows-1251").decode(textBytes)).replace(QStringLiteral("&quot;"), "\"");
    const QString title = QString(Title).remove(u' ');
    QVERIFY2(text.contains(title), qPrintable(text));
    static const QRegularExpression polyline(QStringLiteral("<polyline points=\"([^\"]*)\"[^>]*stroke:red"));
    QVERIFY2(polyline.match(output).hasMatch(), "the converted picture has no red polyline");
}

void TestDiagForm::clipboardGetsChosenFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QStringList>("types");
    QTest::newRow("bmp") << int(PictureFormat::Bmp) << QStringList();
    QTest::newRow("emf") << int(PictureFormat::Emf)
                         << QStringList{ChartPicture::EmfMimeType, ChartPicture::OfficeEmfMimeType};
    QTest::newRow("wmf") << int(PictureFormat::Wmf)
                         << QStringList{ChartPicture::WmfMimeType, ChartPicture::OfficeWmfMimeType};
}

void TestDiagForm::clipboardGetsChosenFormat()
{
    QFETCH(int, format);
    QFETCH(QStringList, types);
    makeChart();
    QApplication::clipboard()->clear();
    whenModal<TfmDiagSave>([&](TfmDiagSave* save) {
        save->formatButtons->button(format)->click();
        save->Button1->click();
    });
    m_diag->btSave->click();

    const QMimeData* data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QVERIFY(data->hasImage());
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), m_diag->chRate->size());
    for (const QString& type : types) {
        const QByteArray bytes = data->data(type);
        QVERIFY2(!bytes.isEmpty(), qPrintable(type));
        EmfHeader emfHeader;
        WmfHeader wmfHeader;
        const MetafileContents contents = PictureFormat(format) == PictureFormat::Emf
                                              ? walkEmf(bytes, &emfHeader)
                                              : walkWmf(bytes, &wmfHeader);
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        QVERIFY(redLine(contents, 3));
    }
}

void TestDiagForm::printsOnePageLandscape()
{
    makeChart();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
    m_diag->printer().setPageOrientation(QPageLayout::Portrait);
    bool proposedLandscape = false;
    whenModal<QPageSetupDialog>([&](QPageSetupDialog* setup) {
        proposedLandscape = setup->printer()->pageLayout().orientation() == QPageLayout::Landscape;
        setup->accept();
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) { printToPdf(dialog, pdf); });
    });
    m_diag->btPrint->click();
    QVERIFY(proposedLandscape);

    QString failure;
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(text.simplified().contains(Title), qPrintable(text));
    const QString info = run(QStringLiteral("pdfinfo"), {pdf}, &failure);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
    QVERIFY(size.hasMatch());
    QVERIFY2(size.captured(1).toDouble() > size.captured(2).toDouble(), qPrintable(info));
}

void TestDiagForm::printCancelledOrFailed()
{
    makeChart();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkdir(folder));
    const QString pdf = folder + QStringLiteral("/chart.pdf");

    // Cancelling the print dialog prints nothing.
    bool printDialogShown = false;
    whenModal<QPageSetupDialog>([&](QPageSetupDialog* setup) {
        setup->accept();
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            printDialogShown = true;
            dialog->reject();
        });
    });
    m_diag->btPrint->click();
    QVERIFY(printDialogShown);
    QVERIFY(QDir(folder).isEmpty());

    // The folder chosen in the dialog is gone when printing starts: the error names the file,
    // and the window goes on.
    QString message;
    whenModal<QPageSetupDialog>([&](QPageSetupDialog* setup) {
        setup->accept();
        whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
            whenModal<QMessageBox>([&](QMessageBox* box) {
                message = box->text();
                box->accept();
            });
            printToPdf(dialog, pdf);
            QDir(folder).removeRecursively();
        });
    });
    m_diag->btPrint->click();
    QCOMPARE(message, QStringLiteral("Не удалось начать печать в файл «%1».").arg(pdf));
    QVERIFY(m_diag->isVisible());
    QVERIFY(m_diag->btPrint->isEnabled());
}

void TestDiagForm::enterPressesFocusedButton()
{
    // Tab to "ОК" and Enter closes the chart window rather than asking for rates.
    QSignalSpy ratesAsked(m_diag->Button2, &QPushButton::clicked);
    QVERIFY(KeyboardWalk::tabTo(*m_diag, QStringLiteral("Button1")));
    ModalAnswers::answerMessageBox(QMessageBox::Ok); // the rates asked for wrongly: none today
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(ratesAsked.count(), 0);
    QVERIFY(!m_diag->isVisible());
    QCOMPARE(m_diag->result(), int(QDialog::Accepted));

    // Tab to "Отмена" and Enter cancels the save dialog; back in the date box, Enter asks again.
    TfmDiagSave dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(KeyboardWalk::tabTo(dialog, QStringLiteral("Button2")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    m_diag->show();
    QVERIFY(QTest::qWaitForWindowActive(m_diag.get()));
    m_diag->edEndDate->setFocus();
    whenModal<QMessageBox>([](QMessageBox* box) { box->accept(); }); // no rates for today
    QTest::keyClick(m_diag->edEndDate, Qt::Key_Return);
    QCOMPARE(ratesAsked.count(), 1);
}

QTEST_MAIN(TestDiagForm)
#include "tst_diagform.moc"
