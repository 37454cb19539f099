#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QDate>
#include <QWidget>
#include <functional>

class ArchiveImport;
class ArchiveTable;
class DataGrid;
class MemoryTableModel;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class SaveDialog;
class ValutaSlots;

// The archive page `tsArchive`: the archived rates of one currency in a grid over an in-memory
// copy `taArchive`. The user sorts by a title click, jumps to a date or a rate by typing,
// corrects rates (written through to the archive at once), deletes records (removed from the
// archive at once), copies rows and saves them to a file.
//
// The copy is loaded when a currency is picked in `cbValuta` and is closed by rateStored() when
// a new rate of its currency reaches the archive; the owner reloads it when the page is shown
// again (isListOpen()).
class ArchivePage : public QWidget
{
    Q_OBJECT

public:
    // `shownDate` gives the main window's date, on which a load places the cursor.
    ArchivePage(ArchiveTable& archive, ValutaSlots& valuta, SaveDialog& saveDialog,
                std::function<QDate()> shownDate, QWidget* parent = nullptr);

    // The currency box above the grid, which the main window points at a currency.
    QComboBox* valutaBox() const { return m_valutaList; }
    // The sort order the list keeps across reloads: the field name and its direction.
    const QString& sortField() const { return m_sortField; }
    bool isSortDescending() const { return m_sortDescending; }
    // What has been typed for the search since the last pause.
    const QString& searchText() const { return m_searchText; }

    // The four commands, whose shortcuts belong to the whole main window.
    QList<QAction*> shortcutActions() const;
    // The text of status bar panel 0 (search) or 1 (record count).
    QString panelText(int panel) const;
    bool isListOpen() const;
    // The currency whose records the list holds (the rouble before the first load).
    CatalogueIndex valutaIndex() const { return m_valutaIndex; }

    // The rate text of the grid: "0.######## 'р.'"; empty for no rate.
    static QString taArchiveCursGetText(const QVariant& curs);

    // Loads the list of the currency picked in the currency box.
    void cbValutaClick();
    // Saves every row to a file; a failure is shown in the error box.
    void ExportArchive();
    // A rate of this currency was stored: the list of that currency is closed.
    void rateStored(CatalogueIndex index);
    // Puts the cursor on the row of this date, if there is one.
    void locateDate(QDate date);

signals:
    // A record of a watched currency was changed or deleted: the ticker line is out of date.
    void watchedRatesChanged();

private:
    void UpdateArchiveStatus();
    void dbArchiveTitleBtnClick(int column);
    // Type-to-search; true when the key was taken.
    bool dbArchiveKeyPress(QChar key);
    void tmSearchTimer();
    // Toggles edit mode (the check mark of m_editAction).
    void acEditExecute();
    void acDelExecute();
    void acSelectAllExecute();
    void acCopyExecute();
    // Reads the rates of the currency shown from a CSV file into the archive (menu "Импорт…").
    void acImportExecute();

    void buildLayout();
    // Edit mode on or off, as m_editAction's check mark says.
    void setEditMode(bool on);
    // Why the list could not be saved; empty when it was or the user chose no file.
    QString exportToFile();
    // The name the save dialog proposes: the currency and the period of its rates.
    QString proposedFileName() const;
    // Why the file's rates could not be read into the archive; empty when they were or the user
    // gave up.
    QString importFromFile();
    // The summary of an import that went through, in a message box.
    void reportImport(const ArchiveImport& import, bool replace);
    void buildActions();
    void searchFor(int column);
    // Each returns why the archive refused the change; empty when it took it.
    QString taArchiveAfterPost(int row);
    QString taArchiveBeforeDelete(int row);
    void setPanelText(int panel, const QString& text);

    QWidget* m_gridPanel;
    QWidget* m_currencyPanel;
    QLabel* m_currencyLabel;
    QComboBox* m_valutaList;
    QToolBar* m_toolBar;
    QToolButton* m_saveButton;
    DataGrid* m_grid;
    QStatusBar* m_statusBar;
    MemoryTableModel* m_list;
    QMenu* m_menu;
    QTimer* m_searchTimer;
    QAction* m_copyAction;
    QAction* m_selectAllAction;
    QAction* m_editAction;
    QAction* m_deleteAction;
    QAction* m_importAction;

    QString m_sortField;
    bool m_sortDescending = false;
    QString m_searchText;
    ArchiveTable& m_archive;
    ValutaSlots& m_slots;
    SaveDialog& m_saveDialog;
    std::function<QDate()> m_shownDate;
    CatalogueIndex m_valutaIndex;
    QLabel* m_panels[2];
};
