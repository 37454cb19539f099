#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

// The calculator page: the converter's currencies, markup and result decimals.
class ConverterPage : public QFrame
{
    Q_OBJECT

public:
    explicit ConverterPage(QWidget* parent);

    QComboBox* cbFrom;
    QComboBox* cbInto;
    QCheckBox* cbDelta;
    QDoubleSpinBox* edDelta;

    // Refills the target list with every currency but the source, keeping its choice.
    void cbFromClick();

    // Selects the item of a list that carries this catalogue index; the first item when none does.
    static void selectValuta(QComboBox* list, int index);
    static int selectedValuta(const QComboBox* list);

    int summaDecimals() const { return m_summaDecimals; }
    void setSummaDecimals(int decimals) { m_summaDecimals = decimals; }
    // The markup in percent while it is switched on, else 0.
    double markup() const;
    void setMarkup(double percent);

private:
    int m_summaDecimals = 4;
};
