#pragma once

#include "catalogue/Catalogue.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>
#include <vector>

class QPaintDevice;
class QPainter;
class QRect;
class RunnerLine;

// Draws the ticker line: from the scroll position, copy after copy until the window is full,
// each copy the watched currencies in board order between grey separators, names bold and
// changes regular in the colour of their trend. Text stays 5 pixels inside the window's edges.
class RunnerPainter
{
public:
    static constexpr int Margin = 5;
    static const QString Separator; // "    |    "
    static const QColor SeparatorColour;

    explicit RunnerPainter(const RunnerLine& line);

    void setFont(const QFont& font);
    void setBackground(const QColor& background) { m_background = background; }

    // Draws the text of a client area of `clientSize` with the first copy starting at
    // `scrollPos` (the background is the caller's). Returns the scroll position to keep: 0 when
    // a later copy started exactly at the left edge, so the next step continues without a seam,
    // otherwise `scrollPos`.
    int paint(QPainter& painter, QSize clientSize, int scrollPos);

    // One copy of the line as plain text, as it was last painted: what screen readers read.
    QString lineText() const;

private:
    struct Piece
    {
        const QString* text;
        bool bold;
        QColor colour;
    };

    // The pieces of one copy in drawing order, the leading separator of each currency included.
    void collectPieces();
    int textWidth(const QString& text, bool bold) const;
    void measure(const QPaintDevice* device);
    void drawPiece(QPainter& painter, const Piece& piece, int x, const QRect& area) const;

    const RunnerLine& m_line;
    QFont m_regular;
    QFont m_bold;
    bool m_fontBold = false;
    QColor m_background = QColor(0, 0, 0);
    std::vector<int> m_byOrder;
    QList<Piece> m_pieces;
    // Widths of the pieces met so far, for the font and resolution they were measured with.
    mutable QHash<QString, int> m_regularWidths;
    mutable QHash<QString, int> m_boldWidths;
    const QPaintDevice* m_device = nullptr;
    int m_measuredDpi = 0;
    int m_regularAscent = 0;
    int m_boldAscent = 0;
};
