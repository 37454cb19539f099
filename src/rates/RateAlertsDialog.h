#pragma once

#include "rates/RateAlert.h"

#include <QDialog>
#include <QList>

class CurrencyEdit;
class QComboBox;
class QListWidget;
class QPushButton;

// "Уведомления о курсе": the user's rate rules, a list to read and delete from and a line to add
// a rule for one of the watched currencies.
class RateAlertsDialog : public QDialog
{
    Q_OBJECT

public:
    // `watched`: the catalogue indexes the new rules may name, in the board's order.
    RateAlertsDialog(const QList<RateAlert>& rules, const QList<CatalogueIndex>& watched,
                     QWidget* parent = nullptr);

    QList<RateAlert> rules() const { return m_rules; }

    // Shows the dialog modally; on OK `rules` takes what the user left in the list.
    static bool edit(QList<RateAlert>& rules, const QList<CatalogueIndex>& watched, QWidget* parent);

private:
    void addClicked();
    void deleteClicked();
    void kindChanged();
    void showRules();

    QList<RateAlert> m_rules;
    QListWidget* m_ruleList;
    QPushButton* m_deleteButton;
    QComboBox* m_valutaBox;
    QComboBox* m_kindBox;
    CurrencyEdit* m_valueEdit;
    QPushButton* m_addButton;
};
