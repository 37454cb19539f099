#pragma once

#include <QLabel>

// A text that acts as a link: drawn in the palette's link colour and underlined, reached with
// Tab, activated by a left click, Enter or Space; screen readers see a link with a press action.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

    // Does what a click does.
    void activate();

signals:
    void activated();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLinkColour();
};
