#pragma once

#include <QPointer>
#include <QWidget>

class QTabWidget;

// The page tabs of a QTabWidget in as many rows as they need, so that every caption stays whole
// however narrow the window: Qt's own tab bar has one row and scrolls what does not fit. The tab
// widget keeps the pages, their titles and the current page; its own bar is hidden and this one
// shows the titles, follows the current page and switches it by click or key (arrows, Home, End,
// Ctrl+Tab, Alt and a title's underlined letter). Rows keep their order whichever tab is chosen.
// Screen readers see a page-tab list with one page tab a page.
class PageTabBar : public QWidget
{
    Q_OBJECT

public:
    explicit PageTabBar(QTabWidget* pages, QWidget* parent = nullptr);

    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QString tabText(int index) const;
    // The title as a screen reader speaks it: without the mnemonic's ampersand.
    QString accessibleTabText(int index) const;
    // Where the tab lies in this widget's coordinates.
    QRect tabRect(int index) const;
    // The room a tab needs for its whole caption.
    QSize tabSizeHint(int index) const;
    // The tab at a point of this widget, or -1.
    int tabAt(const QPoint& position) const;

    // Takes up titles changed through the tab widget.
    void refresh();

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The tabs' rectangles for a width: rows filled in order, each row stretched to the width.
    QList<QRect> layoutFor(int width) const;
    void moveBy(int step);

    QPointer<QTabWidget> m_pages;
    QList<QRect> m_rects;
    QList<int> m_shortcuts; // the titles' mnemonics, a tab each
};
