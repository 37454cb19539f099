#pragma once

#include "converter/CurrencyConverter.h"

#include <QDate>
#include <QFrame>

class CurrencyEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class RateLookup;

// The calculator page: a sum in one currency converted into another at the rates of the main
// window's date, with an optional markup in percent. The page has no button of its own: the
// user's changes of its inputs ask for the main window's action (actionRequested), which checks
// the date and calls Recalculate. Changes made by the program convert nothing.
class ConverterPage : public QFrame
{
    Q_OBJECT

public:
    ConverterPage(RateLookup& lookup, QWidget* parent);

    // Converts the sum at the rates of `date` into the result fields. Errors of a download
    // leave the fields as they were and pass through.
    // The conversion's error, when one ended it; the fields then stay as they were.
    LookupResult Recalculate(QDate date);

    // The source and target currencies (catalogue indexes). Setting them refills the target
    // list for the source; a currency not listed selects the first item. Converts nothing.
    CatalogueIndex fromValuta() const;
    CatalogueIndex intoValuta() const;
    void setValutas(CatalogueIndex from, CatalogueIndex into);

    // Selects the item of a list that carries this catalogue index; the first item when none does.
    static void selectValuta(QComboBox* list, CatalogueIndex index);
    // The catalogue index of the selected item, as the item's data holds it; -1 with no selection.
    static int selectedValuta(const QComboBox* list);

    int summaDecimals() const;
    // Decimal places of both results; values outside 0..4 are ignored.
    void setSummaDecimals(int decimals);
    // The markup in percent while it is switched on, else 0.
    double markup() const;
    // Switches the markup on with this percentage, unless it is 0 (or not a number).
    void setMarkup(double percent);

signals:
    // The user changed an input: the main window's action button should run.
    void actionRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Refills the target list with every currency but the source, keeping its choice when it
    // can; asks for a conversion when the user changed the source.
    void sourceChanged();
    void targetChanged();
    void sumChanged();
    // Computes the total with the markup from the converted sum.
    void updateTotal();
    // Shows or hides the markup fields.
    void markupToggled();
    // One decimal place more (tag 1) or fewer (tag -1) in the results, within 0..4.
    void changeDecimals(int tag);

    void buildLayout();
    // The control has the window's focus, so the user is working with it.
    bool isActiveControl(const QWidget* control) const;
    void showResult(CurrencyEdit* edit, const ConversionResult& result);

    QComboBox* m_fromList;
    CurrencyEdit* m_sumEdit;
    QComboBox* m_intoList;
    CurrencyEdit* m_resultEdit;
    QToolButton* m_moreDecimalsButton;
    QToolButton* m_fewerDecimalsButton;
    QCheckBox* m_markupCheck;
    CurrencyEdit* m_markupEdit;
    QLabel* m_markupLabel;
    CurrencyEdit* m_totalEdit;
    CurrencyConverter m_converter;
};
