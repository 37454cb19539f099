#pragma once

#include "ArchiveFixture.h"
#include "NamedChild.h"
#include "archive/ArchivePage.h"
#include "catalogue/ValutaSlots.h"
#include "rates/RateLookup.h"
#include "rates/ServiceClient.h"
#include "system/clock/Clock.h"
#include "widgets/DataGrid.h"
#include "widgets/MemoryTableModel.h"
#include "widgets/SaveDialog.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

// Picks the currency in the page's list as the user does, with the cursor keys on the list: each
// step picks the currency it lands on, and a currency picked again is left and come back to.
inline void pickCurrency(ArchivePage& page, CatalogueIndex index)
{
    auto* box = namedChild<QComboBox>(page, "cbValuta");
    box->setFocus();
    const int target = box->findData(index.row());
    QVERIFY(target >= 0);
    if (box->currentIndex() == target)
        QTest::keyClick(box, target > 0 ? Qt::Key_Up : Qt::Key_Down);
    for (int step = 0; step < box->count() && box->currentIndex() != target; ++step)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(box->currentIndex(), target);
}

// The real archive page over a real archive in a temporary folder, shown and active, with today
// fixed at 14.12.2026 and Russian formatting.
//
// The archive holds, in file order: the US dollar on 15.02.2026 (31.5), 14.12.2026
// (28.123456789), 10.01.2026 (30) and 13.12.2026 (29.75); the euro on 14.12.2026 (35); the monthly
// Azerbaijani manat on 29.11.2026 (20.5) and 30.11.2026 (20.75). The Australian dollar has none.
class ArchivePageFixture
{
public:
    static inline const QDate Today{2026, 12, 14};

    ArchivePageFixture()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        Clock::setToday(Today);
        usd = indexOfValutaId(840);
        eur = indexOfValutaId(978);
        manat = indexOfValutaId(31);
        aud = indexOfValutaId(36);
        archive.open(dir.path());
        storeRate(archive, 840, QDate(2026, 2, 15), 31.5);
        storeRate(archive, 840, QDate(2026, 12, 14), 28.123456789);
        storeRate(archive, 978, QDate(2026, 12, 14), 35.0);
        storeRate(archive, 31, QDate(2026, 11, 29), 20.5);
        storeRate(archive, 840, QDate(2026, 1, 10), 30.0);
        storeRate(archive, 31, QDate(2026, 11, 30), 20.75);
        storeRate(archive, 840, QDate(2026, 12, 13), 29.75);
        window = std::make_unique<QWidget>();
        dialog = new SaveDialog(window.get());
        page = new ArchivePage(
            archive, valuta, *dialog, [this] { return shownDate; }, window.get());
        // As in the main window: a rate the program stores closes the list of its currency.
        QObject::connect(&lookup, &RateLookup::rateStored, page, &ArchivePage::rateStored);
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(page);
        window->addActions(page->shortcutActions());
        window->resize(360, 320);
        window->show();
        window->activateWindow();
        active = QTest::qWaitForWindowActive(window.get());
        namedChild<DataGrid>(*page, "dbArchive")->setFocus();
        // Whatever the page does to its list keeps the model's contract with its views.
        modelTester = std::make_unique<QAbstractItemModelTester>(
            namedChild<MemoryTableModel>(*page, "taArchive"),
            QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    ~ArchivePageFixture() { Clock::setToday(QDate()); }

    // Picks the currency in the list as the user does; the grid has the keyboard afterwards.
    void pick(CatalogueIndex index)
    {
        pickCurrency(*page, index);
        namedChild<DataGrid>(*page, "dbArchive")->setFocus();
    }

    // Types a whole date into the grid, as the user looks a date up: the typed search of the
    // date column moves the cursor to its row when there is one. After an earlier search the user
    // pauses until it is forgotten.
    void typeDate(QDate date)
    {
        QTRY_VERIFY_WITH_TIMEOUT(page->searchText().isEmpty(), 5000);
        QTest::keyClicks(namedChild<DataGrid>(*page, "dbArchive"),
                         date.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // The cells of the grid as shown, row by row.
    QList<QStringList> shown() const
    {
        QList<QStringList> rows;
        const MemoryTableModel* model = namedChild<MemoryTableModel>(*page, "taArchive");
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append({model->index(row, 0).data().toString(), model->index(row, 1).data().toString()});
        return rows;
    }

    int rowOf(QDate date) const { return namedChild<MemoryTableModel>(*page, "taArchive")->findRow(0, date); }
    QDate currentDate() const
    {
        return namedChild<MemoryTableModel>(*page, "taArchive")
            ->value(namedChild<DataGrid>(*page, "dbArchive")->currentRow(), 0)
            .toDate();
    }

    void clickTitle(int column)
    {
        QHeaderView* header = namedChild<DataGrid>(*page, "dbArchive")->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        DataGrid* grid = namedChild<DataGrid>(*page, "dbArchive");
        QTest::mouseClick(
            grid->viewport(), Qt::LeftButton, modifiers,
            grid->visualRect(namedChild<MemoryTableModel>(*page, "taArchive")->index(row, 0)).center());
    }

    // The archive's rate of a currency on a date, or -1 when it holds none.
    double archived(CatalogueIndex index, QDate date)
    {
        const ArchiveRead read = archive.LocateCurs(index, date);
        return read.found() ? read.rate() : -1;
    }

    QTemporaryDir dir;
    ArchiveTable archive;
    ServiceClient client{[](ServiceClient::Credentials&) { return false; }};
    // The lookup that stores rates from the service, as the main window's does.
    RateLookup lookup{archive, client};
    ValutaSlots valuta;
    QDate shownDate;
    std::unique_ptr<QWidget> window;
    SaveDialog* dialog = nullptr;
    ArchivePage* page = nullptr;
    CatalogueIndex usd, eur, manat, aud;
    bool active = false;
    std::unique_ptr<QAbstractItemModelTester> modelTester;
};
