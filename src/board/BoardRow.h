#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QFrame>

class CurrencyEdit;
class QColor;
class QLabel;
class QFontMetrics;
class QToolButton;

// One currency's row on the rates board: its name, its rate and five small buttons, each of
// which says it was clicked by a signal of the row. Every button carries the currency index as
// its "tag" property.
class BoardRow : public QFrame
{
    Q_OBJECT

public:
    // 21 pixels at the font of the window's design; taller where the font needs it.
    static int heightFor(const QFontMetrics& metrics);

    // The row of catalogue index 1 names its controls pa1, la1, ed1, sb..sb4 as the window
    // layout does; other rows add "_<index>" to those names.
    BoardRow(CatalogueIndex index, QWidget* parent);

    CatalogueIndex index() const { return m_index; }
    // The row's controls that take the focus, left to right.
    QList<QWidget*> focusOrder() const;

    // Shows a rate: the value in the display format, in the colour given (kept readable on the
    // box's background), with the hint as its tooltip.
    void showRate(double value, const QString& displayFormat, const QColor& colour, const QString& hint);
    // The rate as the box shows it.
    QString rateText() const;

signals:
    void archiveClicked();
    // `hint` is the chart button's hint, which names the currency.
    void chartClicked(const QString& hint);
    void closeClicked();
    void upClicked();
    void downClicked();

private:
    QToolButton* makeButton(const char* templateName, const QIcon& icon, const QString& hintPattern);
    // Sizes the row and its controls for the font in use.
    void fitFont();
    void changeEvent(QEvent* event) override;

    CatalogueIndex m_index;
    QLabel* m_label;
    CurrencyEdit* m_cursEdit;     // ed1
    QToolButton* m_archiveButton; // sb
    QToolButton* m_chartButton;   // sb1
    QToolButton* m_closeButton;   // sb2
    QToolButton* m_upButton;      // sb3
    QToolButton* m_downButton;    // sb4
};
