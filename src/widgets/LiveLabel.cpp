#include "widgets/LiveLabel.h"

#include "widgets/AccessibleFactory.h"
#include "widgets/LiveLabelAccessible.h"

#include <QAccessible>

LiveLabel::LiveLabel(QWidget* parent) : QLabel(parent)
{
    AccessibleFactory::install<LiveLabel, LiveLabelAccessible>();
}

void LiveLabel::announce(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    // The description carries the text, and its change is what Qt's AT-SPI bridge passes on to
    // screen readers: it has no live regions and drops alerts, and a value event would need a
    // value interface.
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}
