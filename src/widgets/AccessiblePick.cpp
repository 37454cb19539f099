#include "widgets/AccessiblePick.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>

namespace {

// Whether the selected row is a pick from outside: the list's own moves (the pointer over the
// open list, the cursor keys, opening it) make the selected row the current one as well.
bool pickedFromOutside(const QComboBox& combo, const QPersistentModelIndex& picked)
{
    const QAbstractItemView* view = combo.view();
    if (!picked.isValid() || !view->selectionModel()->isSelected(picked))
        return false;
    if (view->isVisible())
        return picked != view->currentIndex();
    return picked.row() != combo.currentIndex();
}

} // namespace

void acceptAccessiblePicks(QComboBox& combo)
{
    QComboBox* list = &combo;
    QObject::connect(combo.view()->selectionModel(), &QItemSelectionModel::selectionChanged, list,
                     [list](const QItemSelection& selected) {
                         if (selected.indexes().isEmpty())
                             return;
                         const QPersistentModelIndex picked(selected.indexes().constFirst());
                         // The view selects a row before it makes it current: decide once both are done.
                         QMetaObject::invokeMethod(
                             list,
                             [list, picked] {
                                 if (!pickedFromOutside(*list, picked))
                                     return;
                                 const int row = picked.row();
                                 list->hidePopup();
                                 list->setFocus(Qt::OtherFocusReason);
                                 list->setCurrentIndex(row);
                                 emit list->activated(row);
                                 emit list->textActivated(list->itemText(row));
                             },
                             Qt::QueuedConnection);
                     });
}
