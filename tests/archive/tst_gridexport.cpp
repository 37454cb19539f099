/*
 * Checks what leaves a table model when chosen rows are exported, as text and HTML on the
 * clipboard and as a typed ExportTable. init() runs before each test function, so both tests start
 * from the same four rows, appended out of date order. The row numbers they pass count from zero
 * in that order.
 */
#include "archive/GridExport.h"
#include "widgets/MemoryTableModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeData>
#include <QTest>

class TestGridExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void copyTitlesAndRows();
    void tableKeepsDatesAndNumbers();

private:
    std::unique_ptr<MemoryTableModel> m_model;
};

void TestGridExport::init()
{
    // The value formatter uses QLocale(), so this default decides the expected texts: 30.5 becomes
    // "30,5 ед." and 10.0 becomes "10 ед.".
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    MemoryField date{
        QStringLiteral("Day"), QStringLiteral("День"),
        [](const QVariant& value) { return value.toDate().toString(QStringLiteral("dd.MM.yyyy")); },
        QString(), true};
    MemoryField value{
        QStringLiteral("Value"), QStringLiteral("Значение"),
        [](const QVariant& number) { return QLocale().toString(number.toDouble()) + QStringLiteral(" ед."); },
        QStringLiteral("0.00"), false};
    m_model = std::make_unique<MemoryTableModel>(QList<MemoryField>{date, value});
    m_model->beginLoad();
    m_model->appendRow({QDate(2024, 1, 3), 30.5});
    m_model->appendRow({QDate(2024, 1, 1), 10.0});
    m_model->appendRow({QDate(2024, 1, 4), 30.5});
    m_model->appendRow({QDate(2024, 1, 2), 20.0});
    m_model->endLoad();
}

void TestGridExport::copyTitlesAndRows()
{
    GridExport::copyToClipboard(*m_model, {1, 3});
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Rows 1 and 3 are the second and fourth appended. CRLF stands between lines, with none after
    // the last.
    QCOMPARE(data->text(), QStringLiteral("День\tЗначение\r\n01.01.2024\t10 ед.\r\n02.01.2024\t20 ед."));
    QVERIFY(data->hasHtml());
    QVERIFY(data->html().contains(QStringLiteral("02.01.2024")));
}

void TestGridExport::tableKeepsDatesAndNumbers()
{
    const ExportTable table = GridExport::table(*m_model, {2}, QStringLiteral("Доллар"));
    QCOMPARE(table.caption, QStringLiteral("Доллар"));
    QCOMPARE(table.columns[1].numberFormat, QStringLiteral("0.00"));
    QCOMPARE(table.rows[0][0].date(), QDate(2024, 1, 4));
    // The cell stays a number although its text carries the unit.
    QCOMPARE(table.rows[0][1].kind(), ExportCell::Kind::Number);
    QCOMPARE(table.rows[0][1].text(), QStringLiteral("30,5 ед."));
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
