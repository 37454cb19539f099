/*
 * Builds the calculator page and turns the user's edits into requests for a conversion. The
 * signals of the lists and of the sum reach actionRequested only when the edited control holds the
 * window's focus, so the page can set its own controls without starting a conversion. The owner
 * answers that signal with Recalculate, which hands the inputs to m_converter and writes the
 * outcome into both result fields. The total is derived from the result field, never from the raw
 * conversion. The target list depends on the source: it is rebuilt without the source whenever
 * that changes. The number of decimals is stored nowhere but in the result fields themselves.
 */
#include "converter/ConverterPage.h"

#include "catalogue/Catalogue.h"
#include "widgets/AccessiblePick.h"
#include "widgets/CurrencyEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The number fields start at the upper limit, so on a fresh page the up button changes nothing
// until the decimals have been lowered.
constexpr int ResultDecimals = CurrencyConverter::MaxDecimals;

CurrencyEdit* numberEdit(const char* name, const QString& role, const QString& format, QWidget* parent)
{
    auto* edit = new CurrencyEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(role);
    edit->setDecimalPlaces(ResultDecimals);
    edit->setDisplayFormat(format);
    // "(неизвестно)" and a sum of the usual size stay whole in the font in use; a longer sum
    // widens the field, and the currency lists give up the room.
    edit->setRoomFor({QStringLiteral("(неизвестно)"), QStringLiteral("99 999,9999")});
    edit->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return edit;
}

// A list is at least as wide as its current item needs, so that the chosen name shows whole.
void fitCurrentItem(QComboBox& list)
{
    // What the style keeps of the list's width for its frame and arrow.
    QStyleOptionComboBox option;
    option.initFrom(&list);
    // The width of 1000 is only a probe: what counts is the difference between it and the edit
    // field the style returns. If the style answers 970, frame and arrow take 30, and a name 120
    // pixels wide gives a minimum width of 150.
    option.rect = QRect(0, 0, 1000, list.height());
    const int field = list.style()
                          ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list)
                          .width();
    list.setMinimumWidth(list.fontMetrics().horizontalAdvance(list.currentText()) + option.rect.width() -
                         field);
}

QComboBox* valutaList(const char* name, const QString& role, QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(role);
    // The size hint then follows the fixed length of 12 characters and not the longest currency
    // name, which leaves the minimum width set by fitCurrentItem to decide how narrow the list may
    // get.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(12);
    // The list is its own context object, so the connection ends with it. Signals blocked on the
    // list bypass this, and whoever blocks them has to call fitCurrentItem afterwards.
    QObject::connect(list, &QComboBox::currentIndexChanged, list, [list] { fitCurrentItem(*list); });
    acceptAccessiblePicks(*list);
    return list;
}

QToolButton* decimalsButton(const char* name, Qt::ArrowType arrow, const QString& hint, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    // Reached by Tab, so that the keyboard can change the decimals; a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    // Two of these are stacked without spacing beside the result field, 22 pixels together.
    button->setFixedSize(16, 11);
    button->setToolTip(hint);
    // The button shows an arrow and no text, so the hint also serves as the name a screen reader
    // speaks.
    button->setAccessibleName(hint);
    return button;
}

} // namespace

ConverterPage::ConverterPage(RateLookup& lookup, QWidget* parent) : QFrame(parent), m_converter(lookup)
{
    // Comes first because it creates every widget the connections below refer to; the values it
    // sets therefore reach no slot of the page.
    buildLayout();

    connect(m_fromList, &QComboBox::currentIndexChanged, this, &ConverterPage::sourceChanged);
    connect(m_intoList, &QComboBox::currentIndexChanged, this, &ConverterPage::targetChanged);
    connect(m_sumEdit, &CurrencyEdit::valueChanged, this, &ConverterPage::sumChanged);
    connect(m_resultEdit, &CurrencyEdit::valueChanged, this, &ConverterPage::updateTotal);
    connect(m_markupEdit, &CurrencyEdit::valueChanged, this, &ConverterPage::updateTotal);
    connect(m_markupCheck, &QCheckBox::toggled, this, &ConverterPage::markupToggled);
    connect(m_moreDecimalsButton, &QToolButton::clicked, this, [this] { changeDecimals(1); });
    connect(m_fewerDecimalsButton, &QToolButton::clicked, this, [this] { changeDecimals(-1); });

    // Filled after the connections on purpose: the first item added to an empty combo box becomes
    // current, which runs sourceChanged and so fills the target list as well. Each item carries
    // its catalogue row as data.
    for (const CatalogueIndex index : valutaIndices())
        m_fromList->addItem(valutaName(index), index.row());
}

void ConverterPage::buildLayout()
{
    m_fromList = valutaList("cbFrom", QStringLiteral("Исходная валюта"), this);
    m_sumEdit =
        numberEdit("edFrom", QStringLiteral("Сумма для пересчёта"), CurrencyConverter::InitialFormat, this);
    m_sumEdit->setValue(1.0);

    auto* equals = new QLabel(QStringLiteral("="), this);
    QFont bold = equals->font();
    bold.setBold(true);
    equals->setFont(bold);
    equals->setAlignment(Qt::AlignCenter);

    m_intoList = valutaList("cbInto", QStringLiteral("Валюта результата"), this);
    m_resultEdit = numberEdit("edInto", QStringLiteral("Сумма в валюте результата"),
                              CurrencyConverter::InitialFormat, this);
    m_resultEdit->setReadOnly(true);
    m_moreDecimalsButton = decimalsButton("sbUp", Qt::UpArrow,
                                          QStringLiteral("Увеличить количество знаков\nпосле запятой"), this);
    m_fewerDecimalsButton = decimalsButton(
        "sbDown", Qt::DownArrow, QStringLiteral("Уменьшить количество знаков\nпосле запятой"), this);

    m_markupCheck = new QCheckBox(QStringLiteral("Наценка"), this);
    m_markupCheck->setObjectName(QStringLiteral("cbDelta"));
    m_markupEdit =
        numberEdit("edDelta", QStringLiteral("Наценка в процентах"), QStringLiteral(",0.#### '%'"), this);
    // The limits mean a total of zero at -100 and a doubled sum at 100.
    m_markupEdit->setRange(-100.0, 100.0);
    m_markupLabel = new QLabel(QStringLiteral("Итого с наценкой:"), this);
    m_markupLabel->setObjectName(QStringLiteral("laDelta"));
    m_totalEdit =
        numberEdit("edSumma", QStringLiteral("Итого с наценкой"), CurrencyConverter::InitialFormat, this);
    m_totalEdit->setReadOnly(true);
    m_markupLabel->setBuddy(m_totalEdit);
    // On Linux screen readers name a combo box by the label it is the buddy of, not by its own
    // accessible name (that is its current item): each list gets a label that is never shown.
    for (QComboBox* list : {m_fromList, m_intoList}) {
        auto* caption = new QLabel(list->accessibleName(), this);
        caption->setBuddy(list);
        caption->hide();
    }
    // The check box starts unchecked and toggled fires only on a change, so markupToggled would
    // not hide these at the start.
    for (QWidget* markupField : std::initializer_list<QWidget*>{m_markupEdit, m_markupLabel, m_totalEdit})
        markupField->hide();

    auto* decimals = new QVBoxLayout;
    decimals->setSpacing(0);
    decimals->addWidget(m_moreDecimalsButton);
    decimals->addWidget(m_fewerDecimalsButton);

    auto* layout = new QGridLayout(this);
    // Currency names are longer than sums: the lists take the width the sums leave.
    layout->setColumnStretch(0, 1);
    layout->addWidget(m_fromList, 0, 0);
    layout->addWidget(m_sumEdit, 0, 1);
    layout->addWidget(equals, 1, 1);
    layout->addWidget(m_intoList, 2, 0);
    layout->addWidget(m_resultEdit, 2, 1);
    layout->addLayout(decimals, 2, 2);
    layout->addWidget(m_markupCheck, 3, 0, Qt::AlignLeft);
    layout->addWidget(m_markupEdit, 3, 1);
    layout->addWidget(m_markupLabel, 4, 0, Qt::AlignRight);
    layout->addWidget(m_totalEdit, 4, 1);
    // An empty last row takes the spare height and keeps the fields together at the top.
    layout->setRowStretch(5, 1);

    // Each call places its second widget directly after its first, so the pairs must be given in
    // the order of the chain.
    setTabOrder(m_fromList, m_sumEdit);
    setTabOrder(m_sumEdit, m_intoList);
    setTabOrder(m_intoList, m_resultEdit);
    setTabOrder(m_resultEdit, m_moreDecimalsButton);
    setTabOrder(m_moreDecimalsButton, m_fewerDecimalsButton);
    setTabOrder(m_fewerDecimalsButton, m_markupCheck);
    setTabOrder(m_markupCheck, m_markupEdit);
    setTabOrder(m_markupEdit, m_totalEdit);
}

void ConverterPage::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A desktop may change its font while the program runs: the lists measure their names again.
    if (event->type() == QEvent::FontChange) {
        fitCurrentItem(*m_fromList);
        fitCurrentItem(*m_intoList);
    }
}

bool ConverterPage::isActiveControl(const QWidget* control) const
{
    // focusWidget() remembers the window's focus child even while the window is inactive, which
    // hasFocus() does not.
    return window()->focusWidget() == control;
}

LookupResult ConverterPage::Recalculate(QDate date)
{
    const ConversionResult result = m_converter.convert(m_sumEdit->value(), fromValuta(), intoValuta(), date,
                                                        m_resultEdit->decimalPlaces());
    // Leaves before any field is touched, so the previous result stays complete with its format
    // and hint.
    if (!result.lookup.isOk())
        return result.lookup;
    m_resultEdit->setValue(result.value);
    // The total gets its format and hint even while it is hidden, so that switching the markup on
    // later shows it in step with the result.
    for (CurrencyEdit* edit : {m_resultEdit, m_totalEdit}) {
        edit->setToolTip(result.hint);
        edit->setAccessibleDescription(result.hint);
        edit->setDisplayFormat(result.displayFormat);
    }
    // Without a known rate the converted value is 0 too, and both fields carry the format for an
    // unknown sum.
    if (!result.known())
        m_totalEdit->setValue(0.0);
    else if (m_markupCheck->isChecked())
        updateTotal();
    return result.lookup;
}

CatalogueIndex ConverterPage::fromValuta() const
{
    return CatalogueIndex(selectedValuta(m_fromList));
}

CatalogueIndex ConverterPage::intoValuta() const
{
    return CatalogueIndex(selectedValuta(m_intoList));
}

void ConverterPage::setValutas(CatalogueIndex from, CatalogueIndex into)
{
    selectValuta(m_fromList, from);
    // Refilled even when the source stays the first item, which selects no new index.
    sourceChanged();
    // Has to follow the refill: when A to B is swapped to B to A, the old target list lacks A, its
    // former source. If both currencies are the same, the target is not listed and the first item
    // is taken.
    selectValuta(m_intoList, into);
}

void ConverterPage::sourceChanged()
{
    // Read before the list is cleared. On the first run the list is still empty, and the target
    // defaults to RoubleIndex.
    const CatalogueIndex kept = m_intoList->currentIndex() < 0 ? RoubleIndex : intoValuta();
    const CatalogueIndex source = fromValuta();
    {
        // Refilling the list is not a choice of the user.
        const QSignalBlocker blocker(m_intoList);
        m_intoList->clear();
        for (const CatalogueIndex index : valutaIndices()) {
            if (index != source)
                m_intoList->addItem(valutaName(index), index.row());
        }
        // When the new source is the very currency that was the target, it is no longer listed and
        // the first item is selected instead.
        selectValuta(m_intoList, kept);
    }
    // The blocked signals kept the list's own connection from measuring the new current item.
    fitCurrentItem(*m_intoList);
    if (isActiveControl(m_fromList))
        emit actionRequested();
}

void ConverterPage::targetChanged()
{
    // setValutas selects in this list without blocking its signal, so its choice arrives here as
    // well; the focus tells it from the user's.
    if (isActiveControl(m_intoList))
        emit actionRequested();
}

void ConverterPage::sumChanged()
{
    if (isActiveControl(m_sumEdit))
        emit actionRequested();
}

void ConverterPage::updateTotal()
{
    // Starts from the rounded result on display, so the total agrees with what the user sees: 10.5
    // with a markup of 10 gives 11.55.
    m_totalEdit->setValue(CurrencyConverter::withMarkup(m_resultEdit->value(), m_markupEdit->value(),
                                                        m_totalEdit->decimalPlaces()));
}

void ConverterPage::markupToggled()
{
    const bool on = m_markupCheck->isChecked();
    for (QWidget* markupField : std::initializer_list<QWidget*>{m_markupLabel, m_markupEdit, m_totalEdit})
        markupField->setVisible(on);
    // Only a click or key on the box moves the focus on; a markup switched on through setMarkup
    // leaves it alone.
    if (on && isActiveControl(m_markupCheck))
        m_markupEdit->setFocus();
    updateTotal();
}

void ConverterPage::changeDecimals(int tag)
{
    const int decimals = m_resultEdit->decimalPlaces() + tag;
    if (decimals < 0 || decimals > CurrencyConverter::MaxDecimals)
        return;
    setSummaDecimals(decimals);
    // Needs no focus check, as only button clicks lead here. The conversion must run again because
    // the field holds a rounded value: 1.2346 cut to 1.235 regains its fourth decimal only from
    // the rates.
    emit actionRequested();
}

void ConverterPage::selectValuta(QComboBox* list, CatalogueIndex index)
{
    // Searched by data because an item's position and its catalogue row differ once the source is
    // left out of the target list. In an empty list, setting position 0 still leaves nothing
    // selected.
    const int position = list->findData(index.row());
    list->setCurrentIndex(position < 0 ? 0 : position);
}

int ConverterPage::selectedValuta(const QComboBox* list)
{
    // Checked explicitly, since the data of no selection converts to 0, which would pass for a
    // real catalogue row.
    return list->currentIndex() < 0 ? -1 : list->currentData().toInt();
}

int ConverterPage::summaDecimals() const
{
    return m_resultEdit->decimalPlaces();
}

void ConverterPage::setSummaDecimals(int decimals)
{
    if (decimals < 0 || decimals > CurrencyConverter::MaxDecimals)
        return;
    // Both fields change together: Recalculate rounds by the decimals of the first, updateTotal by
    // those of the second.
    m_resultEdit->setDecimalPlaces(decimals);
    m_totalEdit->setDecimalPlaces(decimals);
}

double ConverterPage::markup() const
{
    // The percentage stays in its field while the box is off, so the field alone does not tell
    // whether a markup applies.
    return m_markupCheck->isChecked() ? m_markupEdit->value() : 0.0;
}

void ConverterPage::setMarkup(double percent)
{
    // A damaged settings file may hold anything in these eight bytes.
    if (percent == 0.0 || !std::isfinite(percent))
        return;
    // The value goes in before the box is checked, so the total computed by markupToggled already
    // uses it.
    m_markupEdit->setValue(percent);
    m_markupCheck->setChecked(true);
}
