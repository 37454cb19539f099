#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QFrame>
#include <vector>

class BoardRow;
class QAction;
class QScrollArea;
class ValutaSlots;

// The rates board: one row per watched currency, top to bottom in the user's order, inside a
// scroll box whose range is the rows' total height. The board keeps the rows' places and the
// moves; what the archive, chart and close buttons do is the main window's.
class RatesBoard : public QFrame
{
    Q_OBJECT

public:
    RatesBoard(ValutaSlots& valuta, QWidget* parent);

    // The row of catalogue index 1, made with the board.
    BoardRow* templateRow() const { return row(CatalogueIndex(1)); }
    // The row of a currency, or nullptr before it was first shown.
    BoardRow* row(CatalogueIndex index) const { return m_rows.at(std::size_t(index.row())); }

    // Shows a rate in the row of a currency, if it has one: the value in the display format, in
    // the colour given (kept readable on the box's background), with the hint as its tooltip.
    void showPresentation(CatalogueIndex index, double value, const QString& displayFormat,
                          const QColor& colour, const QString& hint);

    // Shows the row of a watched currency at its place, building it on first use.
    void AddValutaRow(CatalogueIndex index);
    // Hides the row of a currency that is no longer watched.
    void hideRow(CatalogueIndex index);

    // The height of the stacked rows: one row height per watched currency.
    int scrollRange() const;
    // 21 pixels at the font of the window's design.
    int rowHeight() const;

    // "Выбрать валюты…" (Ctrl+F), in the board's context menu: asks for the currency picker.
    QAction* pickerAction() const { return m_pickerAction; }

signals:
    void pickerRequested();
    void archiveClicked(CatalogueIndex index);
    void chartClicked(CatalogueIndex index, const QString& hint);
    void closeClicked(CatalogueIndex index);

private:
    BoardRow* buildRow(CatalogueIndex index);
    // Moves the row of a currency one place up or down among the watched ones.
    void sb3Click(CatalogueIndex index);
    void sb4Click(CatalogueIndex index);
    void placeRows();
    void stepPointer(int rowStep);

    ValutaSlots& m_valuta;
    QScrollArea* m_paAll;
    QAction* m_pickerAction;
    QWidget* m_content;
    std::vector<BoardRow*> m_rows;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
};
