#include "board/BoardRow.h"

#include "board/BoardIcons.h"
#include "catalogue/Catalogue.h"
#include "widgets/CurrencyEdit.h"
#include "widgets/LineEditRoom.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The row of catalogue index 1 is the one of the window layout; its controls keep its names.
QString controlName(const char* templateName, int index)
{
    const QString name = QString::fromLatin1(templateName);
    return index == 1 ? name : name + QStringLiteral("_%1").arg(index);
}

} // namespace

int BoardRow::heightFor(const QFontMetrics& metrics)
{
    // The rate box's text with its frame and margins, inside the row's own frame.
    return qMax(21, metrics.height() + 6);
}

BoardRow::BoardRow(int index, QWidget* parent) : QFrame(parent), m_index(index)
{
    setObjectName(index == 1 ? QStringLiteral("pa1") : QStringLiteral("pa%1").arg(index));
    setFrameStyle(QFrame::Panel | QFrame::Raised);

    const QString name = valutaName(index);
    label = new QLabel(name + u':', this);
    label->setObjectName(controlName("la1", index));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    cursEdit = new CurrencyEdit(this);
    cursEdit->setObjectName(controlName("ed1", index));
    cursEdit->setReadOnly(true);
    cursEdit->setDecimalPlaces(8);
    cursEdit->setDisplayFormat(QStringLiteral("(не получен)"));
    cursEdit->setAccessibleName(name);

    archiveButton = makeButton("sb", BoardIcons::archive(), QStringLiteral("Архив \"%1\""));
    chartButton = makeButton("sb1", BoardIcons::chart(), QStringLiteral("Диаграмма \"%1\""));
    closeButton = makeButton("sb2", BoardIcons::close(), QStringLiteral("Закрыть \"%1\""));
    upButton = makeButton("sb3", BoardIcons::up(), QStringLiteral("Переместить \"%1\" вверх"));
    downButton = makeButton("sb4", BoardIcons::down(), QStringLiteral("Переместить \"%1\" вниз"));
    fitFont();

    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(upButton);
    arrows->addWidget(downButton);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(arrows);
    layout->addStretch();
    layout->addWidget(label);
    layout->addSpacing(2);
    layout->addWidget(cursEdit);
    layout->addWidget(archiveButton);
    layout->addWidget(chartButton);
    layout->addWidget(closeButton, 0, Qt::AlignTop);
}

void BoardRow::fitFont()
{
    const int rowHeight = heightFor(fontMetrics());
    setFixedHeight(rowHeight);
    // The name and its colon stay whole beside the rate box, whatever the font.
    label->setMinimumWidth(qMax(120, label->fontMetrics().horizontalAdvance(label->text()) + 2));
    // The box holds its longest text whole, with a margin, in the font in use.
    cursEdit->setFixedSize(qMax(87, lineEditWidthFor(*cursEdit, {QStringLiteral("(не получен)"),
                                                                 QStringLiteral("99 999,9999")})),
                           rowHeight);
    // The buttons keep their sizes of the design in proportion to the row.
    const auto fit = [rowHeight](QToolButton* button, int width, int height) {
        const QSize size(width * rowHeight / 21, height * rowHeight / 21);
        button->setIconSize(size - QSize(2, 2));
        button->setFixedSize(size);
    };
    fit(archiveButton, 20, 20);
    fit(chartButton, 20, 20);
    fit(closeButton, 12, 11);
    fit(upButton, 11, 11);
    fit(downButton, 11, 11);
}

void BoardRow::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // A desktop may change its font while the program runs.
    if (event->type() == QEvent::FontChange)
        fitFont();
}

QToolButton* BoardRow::makeButton(const char* templateName, const QIcon& icon, const QString& hintPattern)
{
    auto* button = new QToolButton(this);
    button->setObjectName(controlName(templateName, m_index));
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setToolTip(hintPattern.arg(valutaName(m_index)));
    button->setAccessibleName(button->toolTip());
    button->setProperty("tag", m_index);
    // Reached by Tab, so that the keyboard can use the row; a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QList<QWidget*> BoardRow::focusOrder() const
{
    return {upButton, downButton, cursEdit, archiveButton, chartButton, closeButton};
}
