#include "ConverterPage.h"

#include "Catalogue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

ConverterPage::ConverterPage(QWidget* parent) : QFrame(parent)
{
    cbFrom = new QComboBox(this);
    cbFrom->setObjectName(QStringLiteral("cbFrom"));
    cbFrom->setAccessibleName(QStringLiteral("Исходная валюта"));
    cbInto = new QComboBox(this);
    cbInto->setObjectName(QStringLiteral("cbInto"));
    cbInto->setAccessibleName(QStringLiteral("Валюта результата"));
    cbDelta = new QCheckBox(QStringLiteral("Наценка"), this);
    cbDelta->setObjectName(QStringLiteral("cbDelta"));
    edDelta = new QDoubleSpinBox(this);
    edDelta->setObjectName(QStringLiteral("edDelta"));
    edDelta->setRange(-100.0, 100.0);
    edDelta->setAccessibleName(QStringLiteral("Наценка в процентах"));
    edDelta->setEnabled(false);
    connect(cbDelta, &QCheckBox::toggled, edDelta, &QWidget::setEnabled);
    connect(cbFrom, &QComboBox::activated, this, &ConverterPage::cbFromClick);

    for (int index = 0; index < ValutaCount; ++index)
        cbFrom->addItem(valutaName(index), index);

    auto* layout = new QFormLayout(this);
    layout->addRow(cbFrom);
    layout->addRow(cbInto);
    layout->addRow(cbDelta, edDelta);
}

void ConverterPage::cbFromClick()
{
    const int kept = selectedValuta(cbInto);
    const int source = selectedValuta(cbFrom);
    cbInto->clear();
    for (int index = 0; index < ValutaCount; ++index) {
        if (index != source)
            cbInto->addItem(valutaName(index), index);
    }
    selectValuta(cbInto, kept);
}

void ConverterPage::selectValuta(QComboBox* list, int index)
{
    const int position = list->findData(index);
    list->setCurrentIndex(position < 0 ? 0 : position);
}

int ConverterPage::selectedValuta(const QComboBox* list)
{
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

double ConverterPage::markup() const
{
    return cbDelta->isChecked() ? edDelta->value() : 0.0;
}

void ConverterPage::setMarkup(double percent)
{
    if (percent == 0.0)
        return;
    edDelta->setValue(percent);
    cbDelta->setChecked(true);
}
