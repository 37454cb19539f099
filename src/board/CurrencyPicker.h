#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class ValutaSlots;

// The currency picker: every currency with its letter and digit codes, a check box for each
// watched one, a search field that narrows the list by name or code, and a mark on those the
// service no longer quotes. A click on a check box asks for the change (valutaToggled); the
// box then shows whether the currency is watched.
class CurrencyPicker : public QDialog
{
    Q_OBJECT

public:
    CurrencyPicker(const ValutaSlots& valuta, QWidget* parent);

signals:
    // The user checked or cleared the box of a currency.
    void valutaToggled(CatalogueIndex index);

private:
    void search(const QString& text);
    void itemChanged(QListWidgetItem* item);
    // Moves into the list, onto its first currency shown.
    void enterList();
    bool eventFilter(QObject* watched, QEvent* event) override;

    const ValutaSlots& m_valuta;
    QLineEdit* m_search;
    QListWidget* m_list;
};
