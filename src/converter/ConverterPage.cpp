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
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(12);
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
    button->setFixedSize(16, 11);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

} // namespace

ConverterPage::ConverterPage(RateLookup& lookup, QWidget* parent) : QFrame(parent), m_converter(lookup)
{
    buildLayout();

    connect(cbFrom, &QComboBox::currentIndexChanged, this, &ConverterPage::cbFromClick);
    connect(cbInto, &QComboBox::currentIndexChanged, this, &ConverterPage::cbIntoClick);
    connect(edFrom, &CurrencyEdit::valueChanged, this, &ConverterPage::edFromChange);
    connect(edInto, &CurrencyEdit::valueChanged, this, &ConverterPage::edIntoChange);
    connect(edDelta, &CurrencyEdit::valueChanged, this, &ConverterPage::edIntoChange);
    connect(cbDelta, &QCheckBox::toggled, this, &ConverterPage::cbDeltaClick);
    connect(sbUp, &QToolButton::clicked, this, [this] { sbUpClick(1); });
    connect(sbDown, &QToolButton::clicked, this, [this] { sbUpClick(-1); });

    for (int index = 0; index < valutaCount(); ++index)
        cbFrom->addItem(valutaName(index), index);
}

void ConverterPage::buildLayout()
{
    cbFrom = valutaList("cbFrom", QStringLiteral("Исходная валюта"), this);
    edFrom =
        numberEdit("edFrom", QStringLiteral("Сумма для пересчёта"), CurrencyConverter::InitialFormat, this);
    edFrom->setValue(1.0);

    auto* equals = new QLabel(QStringLiteral("="), this);
    QFont bold = equals->font();
    bold.setBold(true);
    equals->setFont(bold);
    equals->setAlignment(Qt::AlignCenter);

    cbInto = valutaList("cbInto", QStringLiteral("Валюта результата"), this);
    edInto = numberEdit("edInto", QStringLiteral("Сумма в валюте результата"),
                        CurrencyConverter::InitialFormat, this);
    edInto->setReadOnly(true);
    sbUp = decimalsButton("sbUp", Qt::UpArrow, QStringLiteral("Увеличить количество знаков\nпосле запятой"),
                          this);
    sbDown = decimalsButton("sbDown", Qt::DownArrow,
                            QStringLiteral("Уменьшить количество знаков\nпосле запятой"), this);

    cbDelta = new QCheckBox(QStringLiteral("Наценка"), this);
    cbDelta->setObjectName(QStringLiteral("cbDelta"));
    edDelta =
        numberEdit("edDelta", QStringLiteral("Наценка в процентах"), QStringLiteral(",0.#### '%'"), this);
    edDelta->setRange(-100.0, 100.0);
    laDelta = new QLabel(QStringLiteral("Итого с наценкой:"), this);
    laDelta->setObjectName(QStringLiteral("laDelta"));
    edSumma =
        numberEdit("edSumma", QStringLiteral("Итого с наценкой"), CurrencyConverter::InitialFormat, this);
    edSumma->setReadOnly(true);
    laDelta->setBuddy(edSumma);
    // On Linux screen readers name a combo box by the label it is the buddy of, not by its own
    // accessible name (that is its current item): each list gets a label that is never shown.
    for (QComboBox* list : {cbFrom, cbInto}) {
        auto* caption = new QLabel(list->accessibleName(), this);
        caption->setBuddy(list);
        caption->hide();
    }
    for (QWidget* markupField : std::initializer_list<QWidget*>{edDelta, laDelta, edSumma})
        markupField->hide();

    auto* decimals = new QVBoxLayout;
    decimals->setSpacing(0);
    decimals->addWidget(sbUp);
    decimals->addWidget(sbDown);

    auto* layout = new QGridLayout(this);
    // Currency names are longer than sums: the lists take the width the sums leave.
    layout->setColumnStretch(0, 1);
    layout->addWidget(cbFrom, 0, 0);
    layout->addWidget(edFrom, 0, 1);
    layout->addWidget(equals, 1, 1);
    layout->addWidget(cbInto, 2, 0);
    layout->addWidget(edInto, 2, 1);
    layout->addLayout(decimals, 2, 2);
    layout->addWidget(cbDelta, 3, 0, Qt::AlignLeft);
    layout->addWidget(edDelta, 3, 1);
    layout->addWidget(laDelta, 4, 0, Qt::AlignRight);
    layout->addWidget(edSumma, 4, 1);
    layout->setRowStretch(5, 1);

    setTabOrder(cbFrom, edFrom);
    setTabOrder(edFrom, cbInto);
    setTabOrder(cbInto, edInto);
    setTabOrder(edInto, sbUp);
    setTabOrder(sbUp, sbDown);
    setTabOrder(sbDown, cbDelta);
    setTabOrder(cbDelta, edDelta);
    setTabOrder(edDelta, edSumma);
}

void ConverterPage::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A desktop may change its font while the program runs: the lists measure their names again.
    if (event->type() == QEvent::FontChange) {
        fitCurrentItem(*cbFrom);
        fitCurrentItem(*cbInto);
    }
}

bool ConverterPage::isActiveControl(const QWidget* control) const
{
    return window()->focusWidget() == control;
}

LookupResult ConverterPage::Recalculate(QDate date)
{
    const ConversionResult result = m_converter.convert(
        edFrom->value(), selectedValuta(cbFrom), selectedValuta(cbInto), date, edInto->decimalPlaces());
    if (!result.lookup.isOk())
        return result.lookup;
    edInto->setValue(result.value);
    for (CurrencyEdit* edit : {edInto, edSumma}) {
        edit->setToolTip(result.hint);
        edit->setAccessibleDescription(result.hint);
        edit->setDisplayFormat(result.displayFormat);
    }
    if (!result.known())
        edSumma->setValue(0.0);
    else if (cbDelta->isChecked())
        edIntoChange();
    return result.lookup;
}

void ConverterPage::cbFromClick()
{
    const int kept = cbInto->currentIndex() < 0 ? RoubleIndex : selectedValuta(cbInto);
    const int source = selectedValuta(cbFrom);
    {
        // Refilling the list is not a choice of the user.
        const QSignalBlocker blocker(cbInto);
        cbInto->clear();
        for (int index = 0; index < valutaCount(); ++index) {
            if (index != source)
                cbInto->addItem(valutaName(index), index);
        }
        selectValuta(cbInto, kept);
    }
    fitCurrentItem(*cbInto);
    if (isActiveControl(cbFrom))
        emit actionRequested();
}

void ConverterPage::cbIntoClick()
{
    if (isActiveControl(cbInto))
        emit actionRequested();
}

void ConverterPage::edFromChange()
{
    if (isActiveControl(edFrom))
        emit actionRequested();
}

void ConverterPage::edIntoChange()
{
    edSumma->setValue(
        CurrencyConverter::withMarkup(edInto->value(), edDelta->value(), edSumma->decimalPlaces()));
}

void ConverterPage::cbDeltaClick()
{
    const bool on = cbDelta->isChecked();
    for (QWidget* markupField : std::initializer_list<QWidget*>{laDelta, edDelta, edSumma})
        markupField->setVisible(on);
    if (on && isActiveControl(cbDelta))
        edDelta->setFocus();
    edIntoChange();
}

void ConverterPage::sbUpClick(int tag)
{
    const int decimals = edInto->decimalPlaces() + tag;
    if (decimals < 0 || decimals > CurrencyConverter::MaxDecimals)
        return;
    setSummaDecimals(decimals);
    emit actionRequested();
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

int ConverterPage::summaDecimals() const
{
    return edInto->decimalPlaces();
}

void ConverterPage::setSummaDecimals(int decimals)
{
    if (decimals < 0 || decimals > CurrencyConverter::MaxDecimals)
        return;
    edInto->setDecimalPlaces(decimals);
    edSumma->setDecimalPlaces(decimals);
}

double ConverterPage::markup() const
{
    return cbDelta->isChecked() ? edDelta->value() : 0.0;
}

void ConverterPage::setMarkup(double percent)
{
    // A damaged settings file may hold anything in these eight bytes.
    if (percent == 0.0 || !std::isfinite(percent))
        return;
    edDelta->setValue(percent);
    cbDelta->setChecked(true);
}
