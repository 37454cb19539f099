#pragma once

#include <QAccessibleWidget>

class LiveLabel;

// A LiveLabel for screen readers: named by its accessible name, its text as description and value.
class LiveLabelAccessible : public QAccessibleWidget
{
public:
    explicit LiveLabelAccessible(LiveLabel* label);

    QString text(QAccessible::Text type) const override;
    QAccessible::State state() const override;
};
