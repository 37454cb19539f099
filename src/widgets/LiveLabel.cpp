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
    // The description and the value carry the text; an alert makes readers speak it at once.
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
    QAccessibleValueChangeEvent value(this, text);
    QAccessible::updateAccessibility(&value);
    if (!text.isEmpty()) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}
