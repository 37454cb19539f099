#pragma once

#include "catalogue/Catalogue.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QPaintDevice;
class QPainter;
class RunnerLine;

// Draws the ticker line: from the scroll position, copy after copy until the window is full,
// each copy the watched currencies in board order between grey separators, names bold and
// changes regular in the colour of their trend. Text stays 5 pixels inside the window's edges.
//
// The ticker moves the line by one pixel many times a second, so the line is drawn once into a
// strip image on its background and each paint only copies the visible part of that strip. The
// strip is drawn anew when the text, the font, a colour, the background, the window's height or
// its screen's resolution change; a line too long to keep whole is kept as a window-wide stretch
// with room to scroll, drawn anew whenever the scrolling leaves it. The pieces of the line are
// collected anew only when the line, the board order or the look changed since the last paint,
// which a glance at the line's texts, trends and order tells.
class RunnerPainter
{
public:
    static constexpr int Margin = 5;
    static const QString Separator; // "    |    "
    static const QColor SeparatorColour;
    // Bounds of the strip, in device pixels: at most this wide and this many pixels in all.
    static constexpr int MaxStripWidth = 16384;
    static constexpr int MaxStripPixels = 2 * 1024 * 1024;

    explicit RunnerPainter(const RunnerLine& line);

    // Where the text goes in a client area of `clientSize`: inside the margins.
    static QRect textArea(QSize clientSize);

    void setFont(const QFont& font);
    void setBackground(const QColor& background);
    // Whether the window leaves its background out (the see-through level): the text is then
    // kept on transparent pixels instead of the background colour.
    void setSeeThrough(bool seeThrough);

    // Draws the text of a client area of `clientSize` with the first copy starting at
    // `scrollPos` (the background is the caller's). Returns the scroll position to keep: 0 when
    // a later copy started exactly at the left edge, so the next step continues without a seam,
    // otherwise `scrollPos`.
    int paint(QPainter& painter, QSize clientSize, int scrollPos);
    // The same picture drawn piece by piece, without the strip: what paint() falls back to when
    // the window is too wide for a strip.
    int paintDirect(QPainter& painter, QSize clientSize, int scrollPos);

    // True when the last paint drew the line, the board order and the look as they are now: the
    // next frame is then the last one moved, and only the column coming into view needs drawing.
    bool isCurrent() const { return !m_lookChanged && !m_pieces.isEmpty() && !lineChanged(); }

    // One copy of the line as plain text, as it was last painted: what screen readers read.
    QString lineText() const { return m_lineText; }

private:
    struct Piece
    {
        QString text;
        bool bold = false;
        bool separator = false;
        QColor colour;
        int width = 0;

        bool operator==(const Piece& other) const
        {
            return text == other.text && bold == other.bold && colour == other.colour;
        }
    };

    // Brings the pieces, their widths and the copy's width up to date for `device`.
    void prepare(const QPaintDevice* device);
    // Whether a text, a change, a trend or a board position differs from when the pieces were
    // collected. Texts are compared by identity: the copies kept share their buffers, so a
    // buffer kept can be neither freed and reused nor written in place.
    bool lineChanged() const;
    void keepLineSeen();
    // The pieces of one copy in drawing order, the leading separator of each currency included.
    void collectPieces(QList<Piece>& pieces);
    void composeLineText();
    int textWidth(const QString& text, bool bold) const;
    void measure(const QPaintDevice* device);
    // Copy after copy from `scrollPos`, each piece clipped to `area` and on its left to its own
    // start; the text's top is at the area's top.
    void drawCopies(QPainter& painter, const QRect& area, int scrollPos) const;
    void drawPiece(QPainter& painter, const Piece& piece, int x, const QRect& area) const;
    int keptScrollPos(int scrollPos, const QRect& area) const;
    // Makes the strip hold `length` pixels of the line from `offset` (within one copy). False
    // when no strip of sane size can.
    bool coverWithStrip(const QPaintDevice* device, const QRect& area, int offset, int length);

    const RunnerLine& m_line;
    QFont m_regular;
    QFont m_bold;
    bool m_fontBold = false;
    QColor m_background = QColor(0, 0, 0);
    bool m_seeThrough = false;
    std::vector<int> m_byOrder;
    QList<Piece> m_pieces;
    QList<Piece> m_collected; // the pieces of the line as it is now, kept to reuse its memory
    // The line as the pieces were collected from it, by currency index.
    std::vector<QString> m_seenText;
    std::vector<QString> m_seenChange;
    std::vector<quint8> m_seenTrend;
    std::vector<quint8> m_seenOrder;
    bool m_piecesStale = true; // the background changed: the colours of the pieces did
    bool m_lookChanged = true; // font, background or see-through changed since the last paint
    int m_copyWidth = 0;
    QString m_lineText;
    // Widths of the pieces met so far, for the font and resolution they were measured with.
    mutable QHash<QString, int> m_regularWidths;
    mutable QHash<QString, int> m_boldWidths;
    const QPaintDevice* m_device = nullptr;
    int m_measuredDpi = 0;
    int m_regularAscent = 0;
    int m_boldAscent = 0;

    // The line drawn from `m_stripStart` (a position within one copy) onwards, copies repeated.
    QImage m_strip;
    bool m_stripValid = false;
    int m_stripStart = 0;
    int m_stripWidth = 0;
    int m_stripHeight = 0;
};
