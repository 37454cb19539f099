#pragma once

#include <QColor>
#include <QString>

class Registry;

// The ticker window's ten values beside the main window's in the program's key, in the order in
// which they are read and written. The members start at the window's first-run values.
struct RunnerSettings
{
    // Bits of "RunnerFontStyle"; bold is not stored.
    enum FontStyle : quint32
    {
        Italic = 1,
        Underline = 2,
        StrikeOut = 4
    };

    int left = 301;
    int top = 140;
    int width = 508;
    bool onTop = true;
    // The stored numbers of the three speeds.
    enum class Speed : quint32
    {
        Fast = 0,
        Normal = 1,
        Slow = 2
    };

    Speed speed = Speed::Normal;
    QString fontName = QStringLiteral("MS Sans Serif"); // empty: keep the face
    int fontSize = 8;                                   // points
    quint32 fontStyle = 0;
    QColor colour = QColor(0, 0, 0);
    int alphaLevel = 0; // 0 opaque, 1..4 translucent, 5 see-through background

    // Reads the values in order; the first one missing or of the wrong type ends the reading,
    // and it and the ones after it keep what they held. A missing key reads nothing.
    void load(Registry& registry, const QString& key);
    // Writes the values in order, creating the key; the first failure ends the writing. True
    // when everything was written and saved.
    bool save(Registry& registry, const QString& key) const;

    // A stored speed; any number but those of the fast and slow speeds is the normal one.
    static Speed speedOf(quint32 value);
    // The step timer's interval in milliseconds.
    static int interval(Speed speed);

    // "RunnerColor": red in the low byte, then green, then blue.
    static quint32 colourValue(const QColor& colour);
    static QColor colourFromValue(quint32 value);
};
