/*
 * Fills a checkable list with the catalogue's currencies once, sorted by caption, and afterwards
 * only hides, shows and re-checks its items. Typing in the search field runs each item through
 * CurrencySearch. A changed check box does not alter the slots here: it emits valutaToggled, and
 * the box is then set from the slot's Visible flag. The dialog keeps a reference to the slots, so
 * they must outlive it.
 */
#include "board/CurrencyPicker.h"

#include "board/CurrencySearch.h"
#include "catalogue/ServiceQuoting.h"
#include "catalogue/ValutaSlots.h"
#include "widgets/ItemCheckStyle.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Each item carries its catalogue index under this role, because after sorting the list row says
// nothing about the currency.
constexpr int IndexRole = Qt::UserRole;

CatalogueIndex indexOf(const QListWidgetItem& item)
{
    return CatalogueIndex(item.data(IndexRole).toInt());
}

} // namespace

CurrencyPicker::CurrencyPicker(const ValutaSlots& valuta, QWidget* parent) : QDialog(parent), m_valuta(valuta)
{
    setObjectName(QStringLiteral("fmPicker"));
    setWindowTitle(QStringLiteral("Выбор валют"));

    auto* searchLabel = new QLabel(QStringLiteral("&Найти:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edSearch"));
    m_search->setAccessibleName(QStringLiteral("Поиск валюты"));
    m_search->setPlaceholderText(QStringLiteral("название, буквенный или цифровой код"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);

    auto* listLabel = new QLabel(QStringLiteral("&Валюты на доске:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbValuta"));
    m_list->setAccessibleName(QStringLiteral("Валюты"));
    m_list->setUniformItemSizes(true);
    m_list->setStyle(new ItemCheckStyle(m_list));
    listLabel->setBuddy(m_list);

    QList<CatalogueIndex> indices;
    for (const CatalogueIndex index : valuta.indices())
        indices.append(index);
    // The sort follows the user's locale; being stable, it leaves captions that compare equal in
    // catalogue order.
    std::stable_sort(indices.begin(), indices.end(), [](CatalogueIndex a, CatalogueIndex b) {
        return QString::localeAwareCompare(CurrencySearch::caption(a), CurrencySearch::caption(b)) < 0;
    });
    for (const CatalogueIndex index : std::as_const(indices)) {
        QString text = CurrencySearch::caption(index);
        if (!ServiceQuoting::listed(index))
            text += QStringLiteral(" (не котируется)");
        auto* item = new QListWidgetItem(text, m_list);
        item->setData(IndexRole, index.row());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(valuta[index].Visible ? Qt::Checked : Qt::Unchecked);
    }
    // The list is wide enough for its longest line, with the room of a check box and a scroll bar.
    m_list->setMinimumWidth(m_list->sizeHintForColumn(0) + 4 * fontMetrics().height());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("btClose"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(searchLabel);
    layout->addWidget(m_search);
    layout->addWidget(listLabel);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &CurrencyPicker::search);
    // Connected only after the list is filled; otherwise setting up the items would already run
    // itemChanged.
    connect(m_list, &QListWidget::itemChanged, this, &CurrencyPicker::itemChanged);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_search->installEventFilter(this);
    m_search->setFocus();
}

void CurrencyPicker::search(const QString& text)
{
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* item = m_list->item(row);
        // Items are hidden rather than removed, so they keep their check state and index, and
        // clearing the search brings them all back.
        item->setHidden(!CurrencySearch::matches(indexOf(*item), text));
    }
}

void CurrencyPicker::itemChanged(QListWidgetItem* item)
{
    const CatalogueIndex index = indexOf(*item);
    // The list reports any change to an item, not just its check box, so a toggle is requested
    // only when the box and the slot disagree. The receiver has to update Visible before the emit
    // returns, since the flag is read again right below.
    if ((item->checkState() == Qt::Checked) != m_valuta[index].Visible)
        emit valutaToggled(index);
    // The box shows what came of it.
    const QSignalBlocker blocker(m_list);
    // If a box was checked but Visible is still false, this clears it again. The blocker keeps
    // that correction from calling this method a second time; the view still repaints, as it
    // listens to the list's model and not to the list.
    item->setCheckState(m_valuta[index].Visible ? Qt::Checked : Qt::Unchecked);
}

void CurrencyPicker::enterList()
{
    // When the search has hidden every item, the current row stays as it was and only the focus
    // moves.
    for (int row = 0; row < m_list->count(); ++row) {
        if (!m_list->item(row)->isHidden()) {
            m_list->setCurrentRow(row);
            break;
        }
    }
    m_list->setFocus();
}

bool CurrencyPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Down or Enter in the search field goes on to what it found.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            enterList();
            // The key is consumed here; passed on, Enter could press the dialog's default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
