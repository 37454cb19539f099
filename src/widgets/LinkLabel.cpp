/*
 * Makes a plain label behave like a link. Mouse and keyboard handlers both end in activate(),
 * which emits the activated signal; the accessible interface installed by the constructor calls it
 * too, so one connection serves every way in. The colour is written into the label's own palette
 * and therefore has to be renewed when the theme changes.
 */
#include "widgets/LinkLabel.h"

#include "widgets/AccessibleFactory.h"
#include "widgets/LinkLabelAccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    AccessibleFactory::install<LinkLabel, LinkLabelAccessible>();

    // Text that looks like markup is shown as it stands.
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    applyLinkColour();
}

void LinkLabel::activate()
{
    emit activated();
}

void LinkLabel::applyLinkColour()
{
    // The theme's own link colour keeps the link readable on light and dark backgrounds alike.
    QPalette linkPalette = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        linkPalette.setColor(group, QPalette::WindowText, linkPalette.color(group, QPalette::Link));
    setPalette(linkPalette);
}

bool LinkLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::StyleChange) {
        // Dropping the label's own palette first lets palette() return the new theme's colours;
        // otherwise the link colour of the old theme would be copied again. Setting a palette
        // sends PaletteChange, which is not tested for here, so this does not call itself.
        setPalette(QPalette());
        applyLinkColour();
    }
    return QLabel::event(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        activate();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing the button outside the label gives the click up.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    // The focus frame is drawn after the text so that it lies on top.
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = contentsRect();
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
