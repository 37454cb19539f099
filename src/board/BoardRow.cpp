#include "board/BoardRow.h"

#include "board/BoardIcons.h"
#include "catalogue/Catalogue.h"
#include "widgets/CurrencyEdit.h"
#include "widgets/LineEditRoom.h"
#include "widgets/ReadableColour.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The row of catalogue index 1 is the one of the window layout; its controls keep its names.
QString controlName(const char* templateName, CatalogueIndex index)
{
    const QString name = QString::fromLatin1(templateName);
    return index == CatalogueIndex(1) ? name : name + QStringLiteral("_%1").arg(index.row());
}

} // namespace

int BoardRow::heightFor(const QFontMetrics& metrics)
{
    // The rate box's text with its frame and margins, inside the row's own frame.
    return qMax(21, metrics.height() + 6);
}

BoardRow::BoardRow(CatalogueIndex index, QWidget* parent) : QFrame(parent), m_index(index)
{
    setObjectName(QStringLiteral("pa%1").arg(index.row()));
    setFrameStyle(QFrame::Panel | QFrame::Raised);

    const QString name = valutaName(index);
    m_label = new QLabel(name + u':', this);
    m_label->setObjectName(controlName("la1", index));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_cursEdit = new CurrencyEdit(this);
    m_cursEdit->setObjectName(controlName("ed1", index));
    m_cursEdit->setReadOnly(true);
    m_cursEdit->setDecimalPlaces(8);
    m_cursEdit->setDisplayFormat(QStringLiteral("(не получен)"));
    m_cursEdit->setAccessibleName(name);

    m_archiveButton = makeButton("sb", BoardIcons::archive(), QStringLiteral("Архив \"%1\""));
    m_chartButton = makeButton("sb1", BoardIcons::chart(), QStringLiteral("Диаграмма \"%1\""));
    m_closeButton = makeButton("sb2", BoardIcons::close(), QStringLiteral("Закрыть \"%1\""));
    m_upButton = makeButton("sb3", BoardIcons::up(), QStringLiteral("Переместить \"%1\" вверх"));
    m_downButton = makeButton("sb4", BoardIcons::down(), QStringLiteral("Переместить \"%1\" вниз"));
    connect(m_archiveButton, &QToolButton::clicked, this, &BoardRow::archiveClicked);
    connect(m_chartButton, &QToolButton::clicked, this,
            [this] { emit chartClicked(m_chartButton->toolTip()); });
    connect(m_closeButton, &QToolButton::clicked, this, &BoardRow::closeClicked);
    connect(m_upButton, &QToolButton::clicked, this, &BoardRow::upClicked);
    connect(m_downButton, &QToolButton::clicked, this, &BoardRow::downClicked);
    fitFont();

    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(m_upButton);
    arrows->addWidget(m_downButton);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(arrows);
    layout->addStretch();
    layout->addWidget(m_label);
    layout->addSpacing(2);
    layout->addWidget(m_cursEdit);
    layout->addWidget(m_archiveButton);
    layout->addWidget(m_chartButton);
    layout->addWidget(m_closeButton, 0, Qt::AlignTop);
}

void BoardRow::fitFont()
{
    const int rowHeight = heightFor(fontMetrics());
    setFixedHeight(rowHeight);
    // The name and its colon stay whole beside the rate box, whatever the font.
    m_label->setMinimumWidth(qMax(120, m_label->fontMetrics().horizontalAdvance(m_label->text()) + 2));
    // The box holds its longest text whole, with a margin, in the font in use.
    m_cursEdit->setFixedSize(qMax(87, lineEditWidthFor(*m_cursEdit, {QStringLiteral("(не получен)"),
                                                                     QStringLiteral("99 999,9999")})),
                             rowHeight);
    // The buttons keep their sizes of the design in proportion to the row.
    const auto fit = [rowHeight](QToolButton* button, int width, int height) {
        const QSize size(width * rowHeight / 21, height * rowHeight / 21);
        button->setIconSize(size - QSize(2, 2));
        button->setFixedSize(size);
    };
    fit(m_archiveButton, 20, 20);
    fit(m_chartButton, 20, 20);
    fit(m_closeButton, 12, 11);
    fit(m_upButton, 11, 11);
    fit(m_downButton, 11, 11);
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
    button->setProperty("tag", m_index.row());
    // Reached by Tab, so that the keyboard can use the row; a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QList<QWidget*> BoardRow::focusOrder() const
{
    return {m_upButton, m_downButton, m_cursEdit, m_archiveButton, m_chartButton, m_closeButton};
}

void BoardRow::showRate(double value, const QString& displayFormat, const QColor& colour, const QString& hint)
{
    m_cursEdit->setDisplayFormat(displayFormat);
    m_cursEdit->setValue(value);
    QPalette palette = m_cursEdit->palette();
    // The rise, fall and stale colours stay readable on the box's background in light and dark
    // themes alike.
    palette.setColor(QPalette::Text, ReadableColour::readableOn(colour, palette.color(QPalette::Base)));
    m_cursEdit->setPalette(palette);
    m_cursEdit->setToolTip(hint);
    m_cursEdit->setAccessibleDescription(hint);
}

QString BoardRow::rateText() const
{
    return m_cursEdit->text();
}
