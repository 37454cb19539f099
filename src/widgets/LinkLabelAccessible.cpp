/*
 * Presents a link label to assistive tools. A press action coming from them is turned into the
 * same activate() call that a click makes, and other actions are left to the base class.
 */
#include "widgets/LinkLabelAccessible.h"

#include "widgets/LinkLabel.h"

LinkLabelAccessible::LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::Link)
{
}

LinkLabel* LinkLabelAccessible::label() const
{
    return static_cast<LinkLabel*>(widget());
}

// The base class answers first, so a name or description set on the widget wins over the label's
// text or tooltip.
QString LinkLabelAccessible::text(QAccessible::Text type) const
{
    QString text = QAccessibleWidget::text(type);
    if (type == QAccessible::Name && text.isEmpty())
        text = label()->text();
    else if (type == QAccessible::Description && text.isEmpty())
        text = label()->toolTip();
    return text;
}

QStringList LinkLabelAccessible::actionNames() const
{
    return QAccessibleWidget::actionNames() << pressAction();
}

void LinkLabelAccessible::doAction(const QString& actionName)
{
    if (actionName == pressAction())
        label()->activate();
    else
        QAccessibleWidget::doAction(actionName);
}
