#pragma once

#include <QAccessibleWidget>

class LinkLabel;

// A LinkLabel for screen readers: a link named by its text, with the press action.
class LinkLabelAccessible : public QAccessibleWidget
{
public:
    explicit LinkLabelAccessible(LinkLabel* label);

    QString text(QAccessible::Text type) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    LinkLabel* label() const;
};
