/*
 * Lets the user view, add and delete rate rules in a modal dialog. It works on its own copy of the
 * rules, and edit() hands that copy back after OK. The list widget mirrors the copy row for row:
 * each change is made to the copy first, then showRules() refills the widget and the caller
 * selects a row again. The kind box decides the format of the value field.
 */
#include "rates/RateAlertsDialog.h"

#include "catalogue/Catalogue.h"
#include "widgets/CurrencyEdit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One list row: the currency's name, its letter code in brackets and the condition as RateAlert
// words it.
QString ruleText(const RateAlert& rule)
{
    return valutaName(rule.index) + QStringLiteral(" (") +
           QString::fromLatin1(valutaInfo(rule.index).CharCode) + QStringLiteral("): ") +
           rule.conditionText();
}

} // namespace

RateAlertsDialog::RateAlertsDialog(const QList<RateAlert>& rules, const QList<CatalogueIndex>& watched,
                                   QWidget* parent)
    : QDialog(parent), m_rules(rules)
{
    setObjectName(QStringLiteral("fmRateAlerts"));
    setWindowTitle(QStringLiteral("Уведомления о курсе"));

    auto* rulesLabel = new QLabel(QStringLiteral("&Правила:"), this);
    m_ruleList = new QListWidget(this);
    m_ruleList->setObjectName(QStringLiteral("lwAlerts"));
    m_ruleList->setAccessibleName(QStringLiteral("Правила уведомлений"));
    rulesLabel->setBuddy(m_ruleList);
    m_deleteButton = new QPushButton(QStringLiteral("&Удалить"), this);
    m_deleteButton->setObjectName(QStringLiteral("btDeleteAlert"));
    // Dialog buttons are auto-default unless told otherwise; with this off, Enter typed in another
    // control does not delete a rule. The Add button is set the same way.
    m_deleteButton->setAutoDefault(false);

    auto* valutaLabel = new QLabel(QStringLiteral("&Валюта:"), this);
    m_valutaBox = new QComboBox(this);
    m_valutaBox->setObjectName(QStringLiteral("cbAlertValuta"));
    m_valutaBox->setAccessibleName(QStringLiteral("Валюта"));
    // The catalogue row travels as the item's data, because the position in the box follows the
    // watched list and not the catalogue. addClicked() builds the index back from it.
    for (const CatalogueIndex index : watched)
        m_valutaBox->addItem(valutaName(index), index.row());
    valutaLabel->setBuddy(m_valutaBox);

    auto* kindLabel = new QLabel(QStringLiteral("У&словие:"), this);
    m_kindBox = new QComboBox(this);
    m_kindBox->setObjectName(QStringLiteral("cbAlertKind"));
    m_kindBox->setAccessibleName(QStringLiteral("Условие"));
    // The kind is stored as item data too, so reading it back does not depend on the order of the
    // box.
    for (const RateAlert::Kind kind :
         {RateAlert::Kind::Above, RateAlert::Kind::Below, RateAlert::Kind::ChangeOver})
        m_kindBox->addItem(RateAlert::kindText(kind), int(kind));
    kindLabel->setBuddy(m_kindBox);

    auto* valueLabel = new QLabel(QStringLiteral("Зн&ачение:"), this);
    m_valueEdit = new CurrencyEdit(this);
    m_valueEdit->setObjectName(QStringLiteral("edAlertValue"));
    m_valueEdit->setAccessibleName(QStringLiteral("Значение"));
    m_valueEdit->setDecimalPlaces(4);
    // The lower bound agrees with RateAlerts::setText(), which skips entries with a negative
    // value.
    m_valueEdit->setRange(0, 1e9);
    valueLabel->setBuddy(m_valueEdit);

    m_addButton = new QPushButton(QStringLiteral("&Добавить"), this);
    m_addButton->setObjectName(QStringLiteral("btAddAlert"));
    m_addButton->setAutoDefault(false);
    // With nothing watched the currency box is empty and its data would read as 0, a catalogue row
    // the user did not choose.
    m_addButton->setEnabled(!watched.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btCancel"));

    auto* rulesRow = new QGridLayout;
    rulesRow->addWidget(rulesLabel, 0, 0, 1, 2);
    rulesRow->addWidget(m_ruleList, 1, 0);
    rulesRow->addWidget(m_deleteButton, 1, 1, Qt::AlignTop);
    auto* addRow = new QGridLayout;
    addRow->addWidget(valutaLabel, 0, 0);
    addRow->addWidget(m_valutaBox, 1, 0);
    addRow->addWidget(kindLabel, 0, 1);
    addRow->addWidget(m_kindBox, 1, 1);
    addRow->addWidget(valueLabel, 0, 2);
    addRow->addWidget(m_valueEdit, 1, 2);
    addRow->addWidget(m_addButton, 1, 3);
    addRow->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rulesRow);
    layout->addLayout(addRow);
    layout->addWidget(buttons);

    connect(m_addButton, &QPushButton::clicked, this, &RateAlertsDialog::addClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &RateAlertsDialog::deleteClicked);
    // Connected after the box was filled, so filling it does not call kindChanged(); the direct
    // call below sets the first format.
    connect(m_kindBox, &QComboBox::currentIndexChanged, this, &RateAlertsDialog::kindChanged);
    // Delete follows the current row, and is disabled when the list has none.
    connect(m_ruleList, &QListWidget::currentRowChanged, this,
            [this](int row) { m_deleteButton->setEnabled(row >= 0); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // These two calls bring the value format and the list in line with the starting state, and
    // need every control to exist already.
    kindChanged();
    showRules();
}

bool RateAlertsDialog::edit(QList<RateAlert>& rules, const QList<CatalogueIndex>& watched, QWidget* parent)
{
    // The dialog copies the rules, so Cancel has nothing to undo.
    RateAlertsDialog dialog(rules, watched, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rules = dialog.rules();
    return true;
}

void RateAlertsDialog::addClicked()
{
    // The told date stays null, so the new rule can be met by the next quotation.
    RateAlert rule;
    rule.index = CatalogueIndex(m_valutaBox->currentData().toInt());
    rule.kind = RateAlert::Kind(m_kindBox->currentData().toInt());
    rule.value = m_valueEdit->value();
    if (!m_rules.contains(rule))
        m_rules.append(rule);
    showRules();
    // Selects the new rule, or the equal one already in the list when nothing was added.
    m_ruleList->setCurrentRow(int(m_rules.indexOf(rule)));
}

void RateAlertsDialog::deleteClicked()
{
    // Rows and rules share their numbering, so the row is also the index in m_rules.
    const int row = m_ruleList->currentRow();
    if (row < 0 || row >= m_rules.size())
        return;
    m_rules.removeAt(row);
    showRules();
    // Keeps the selection at the same place, or on the new last row: deleting row 2 of three
    // selects row 1. After the only rule is deleted the result is -1, which means no selection.
    m_ruleList->setCurrentRow(std::min(row, int(m_rules.size()) - 1));
    // Focus returns to the list, so the arrow keys work there at once after a deletion.
    m_ruleList->setFocus();
}

void RateAlertsDialog::kindChanged()
{
    // Rates are roubles per unit; a change is a share of the previous rate.
    const bool percent = RateAlert::Kind(m_kindBox->currentData().toInt()) == RateAlert::Kind::ChangeOver;
    // Only the display changes here; a number already typed is not converted between roubles and
    // percent.
    m_valueEdit->setDisplayFormat(percent ? QStringLiteral("0.##' %'") : QStringLiteral(",0.00## р'.'"));
}

void RateAlertsDialog::showRules()
{
    // Clearing drops the current row, so callers that want a selection must set it after this
    // method.
    m_ruleList->clear();
    for (const RateAlert& rule : m_rules)
        m_ruleList->addItem(ruleText(rule));
    m_deleteButton->setEnabled(m_ruleList->currentRow() >= 0);
}
