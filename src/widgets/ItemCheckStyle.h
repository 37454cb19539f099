#pragma once

#include <QProxyStyle>

// The style of an item view whose check boxes are drawn in the view's text colour, so that
// they stay seen on the view's ground in any theme (some styles draw them in the ground's own
// colour under a dark palette). Everything else is the application's style.
class ItemCheckStyle : public QProxyStyle
{
    Q_OBJECT

public:
    explicit ItemCheckStyle(QObject* parent);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
};
