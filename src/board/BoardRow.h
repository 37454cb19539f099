#pragma once

#include <QFrame>

class CurrencyEdit;
class QLabel;
class QFontMetrics;
class QToolButton;

// One currency's row on the rates board: its name, its rate and five small buttons. Every
// button carries the currency index as its "tag" property.
class BoardRow : public QFrame
{
    Q_OBJECT

public:
    // 21 pixels at the font of the window's design; taller where the font needs it.
    static int heightFor(const QFontMetrics& metrics);

    // The row of catalogue index 1 names its controls pa1, la1, ed1, sb..sb4 as the window
    // layout does; other rows add "_<index>" to those names.
    BoardRow(int index, QWidget* parent);

    int index() const { return m_index; }
    // The row's controls that take the focus, left to right.
    QList<QWidget*> focusOrder() const;

    QLabel* label;
    CurrencyEdit* cursEdit;
    QToolButton* archiveButton; // sb
    QToolButton* chartButton;   // sb1
    QToolButton* closeButton;   // sb2
    QToolButton* upButton;      // sb3
    QToolButton* downButton;    // sb4

private:
    QToolButton* makeButton(const char* templateName, const QIcon& icon, const QString& hintPattern);
    // Sizes the row and its controls for the font in use.
    void fitFont();
    void changeEvent(QEvent* event) override;

    int m_index;
};
