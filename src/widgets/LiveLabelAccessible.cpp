/*
 * Answers assistive tools from the label's current text at each request. Nothing is cached, so a
 * reader that asks after LiveLabel::announce() has sent its event gets the new text.
 */
#include "widgets/LiveLabelAccessible.h"

#include "widgets/LiveLabel.h"

LiveLabelAccessible::LiveLabelAccessible(LiveLabel* label) : QAccessibleWidget(label, QAccessible::StaticText)
{
}

QString LiveLabelAccessible::text(QAccessible::Text type) const
{
    const QString shown = static_cast<const LiveLabel*>(widget())->text();
    switch (type) {
    case QAccessible::Name: {
        // Without an accessible name the shown text doubles as the name, so the label is not left
        // nameless.
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? shown : name;
    }
    case QAccessible::Description:
    case QAccessible::Value:
        return shown;
    default:
        return QAccessibleWidget::text(type);
    }
}

QAccessible::State LiveLabelAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.selectableText = true;
    return state;
}
