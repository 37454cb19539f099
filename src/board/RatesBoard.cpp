/*
 * Lays out one BoardRow per watched currency in a scroll area and turns the rows' signals into
 * board signals that carry the currency index. Rows are built on first use, stored by catalogue
 * index and afterwards only hidden or shown. The slots' Visible and Order fields decide which rows
 * get a place and where, so callers change the slots first and then call the board. Each change of
 * order, width or font ends in placeRows, which recomputes positions and Tab order from the slots.
 */
#include "board/RatesBoard.h"

#include "board/BoardOrder.h"
#include "board/BoardRow.h"
#include "catalogue/ValutaSlots.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

// The row table has an entry for each slot, all null until buildRow fills them, so an index can be
// looked up before its row exists.
RatesBoard::RatesBoard(ValutaSlots& valuta, QWidget* parent)
    : QFrame(parent), m_valuta(valuta), m_rows(std::size_t(valuta.count()))
{
    setObjectName(QStringLiteral("Panel5"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);

    m_paAll = new QScrollArea(this);
    m_paAll->setObjectName(QStringLiteral("paAll"));
    m_paAll->setAccessibleName(QStringLiteral("Курсы валют"));
    m_paAll->setFrameShape(QFrame::NoFrame);
    m_paAll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_paAll->setWidget(m_content);
    // The rows are placed by hand, so they must follow the viewport's width, which also changes
    // when the vertical scroll bar comes or goes.
    m_paAll->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_paAll);

    m_pickerAction = new QAction(QStringLiteral("Выбрать валюты…"), this);
    m_pickerAction->setObjectName(QStringLiteral("miPicker"));
    m_pickerAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(m_pickerAction, &QAction::triggered, this, &RatesBoard::pickerRequested);
    // A right click or the menu key anywhere on the board offers it.
    addAction(m_pickerAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    // This row is needed from the start, watched or not, because rowHeight reads its height for
    // the whole board.
    buildRow(CatalogueIndex(1));
}

BoardRow* RatesBoard::buildRow(CatalogueIndex index)
{
    auto* row = new BoardRow(index, m_content);
    connect(row, &BoardRow::archiveClicked, this, [this, index] { emit archiveClicked(index); });
    connect(row, &BoardRow::chartClicked, this,
            [this, index](const QString& hint) { emit chartClicked(index, hint); });
    connect(row, &BoardRow::closeClicked, this, [this, index] { emit closeClicked(index); });
    connect(row, &BoardRow::upClicked, this, [this, index] { sb3Click(index); });
    connect(row, &BoardRow::downClicked, this, [this, index] { sb4Click(index); });
    m_rows.at(std::size_t(index.row())) = row;
    return row;
}

void RatesBoard::AddValutaRow(CatalogueIndex index)
{
    BoardRow* row = this->row(index);
    if (!row)
        row = buildRow(index);
    // The slot must already be Visible, or placeRows passes the row over and it is shown without a
    // place. The show is explicit because a child added to a visible parent starts hidden.
    placeRows();
    row->show();
}

void RatesBoard::hideRow(CatalogueIndex index)
{
    if (BoardRow* row = this->row(index))
        row->hide();
    // Closes the gap, provided the currency's Visible flag was cleared before the call.
    placeRows();
}

void RatesBoard::showPresentation(CatalogueIndex index, double value, const QString& displayFormat,
                                  const QColor& colour, const QString& hint)
{
    if (BoardRow* row = this->row(index))
        row->showRate(value, displayFormat, colour, hint);
}

int RatesBoard::scrollRange() const
{
    return int(BoardOrder::visibleInOrder(m_valuta).size()) * rowHeight();
}

int RatesBoard::rowHeight() const
{
    return templateRow()->height();
}

void RatesBoard::placeRows()
{
    const int width = m_paAll->viewport()->width();
    // The scroll area does not resize its content itself, so the size set here is what gives the
    // scroll bar its range: five watched rows of 21 pixels make 105.
    m_content->resize(width, scrollRange());
    int top = 0;
    QWidget* previous = nullptr;
    for (const CatalogueIndex index : BoardOrder::visibleInOrder(m_valuta)) {
        BoardRow* row = this->row(index);
        if (!row)
            continue;
        row->setGeometry(0, top, width, rowHeight());
        top += rowHeight();
        // Tab walks the rows in the order the board shows them.
        for (QWidget* control : row->focusOrder()) {
            // Links the last control of one row to the first of the next, making a single chain
            // across rows.
            if (previous)
                setTabOrder(previous, control);
            previous = control;
        }
    }
}

bool RatesBoard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_paAll->viewport() && event->type() == QEvent::Resize)
        placeRows();
    return QFrame::eventFilter(watched, event);
}

void RatesBoard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // Under another font the rows take another height once each of them has seen it.
    if (event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(this, &RatesBoard::placeRows, Qt::QueuedConnection);
}

void RatesBoard::sb3Click(CatalogueIndex index)
{
    const CatalogueIndex above = BoardOrder::neighbourAbove(m_valuta, index);
    // The rouble means there is no watched row above, so the top row stays put.
    if (above == RoubleIndex)
        return;
    BoardOrder::swapOrder(m_valuta, index, above);
    placeRows();
    stepPointer(-1);
}

void RatesBoard::sb4Click(CatalogueIndex index)
{
    const CatalogueIndex below = BoardOrder::neighbourBelow(m_valuta, index);
    if (below == RoubleIndex)
        return;
    BoardOrder::swapOrder(m_valuta, index, below);
    // Placed before the pointer moves, so that the row is already at its new position when the
    // pointer or the scroll bar follows it.
    placeRows();
    stepPointer(1);
}

// Keeps the pointer on the button of the moved row: the pointer follows the row by one row
// height, unless that would leave the visible area, in which case the board scrolls instead.
void RatesBoard::stepPointer(int rowStep)
{
    const QPoint pointer = QCursor::pos();
    const QPoint local = m_paAll->viewport()->mapFromGlobal(pointer);
    const int step = rowStep * rowHeight();
    const int y = local.y() + step;
    // With a viewport 105 high, a pointer at 95 and a step of 21, the target 116 lies outside. The
    // board then scrolls by 21, which brings the moved row back under the resting pointer.
    if (y < 0 || y > m_paAll->viewport()->height()) {
        QScrollBar* bar = m_paAll->verticalScrollBar();
        // Near either end the scroll stops at the bar's limit and may be shorter than a full row.
        bar->setValue(qBound(bar->minimum(), bar->value() + step, bar->maximum()));
    } else {
        QCursor::setPos(pointer + QPoint(0, step));
    }
}
