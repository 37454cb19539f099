#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

class QCheckBox;
class QDialogButtonBox;
class QFontComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The ticker's font dialog: face, size, style and a colour, which the ticker takes as its
// background, with OK, Cancel and an Apply button that shows the choice without closing.
class RunnerFontDialog : public QDialog
{
    Q_OBJECT

public:
    explicit RunnerFontDialog(QWidget* parent = nullptr);

    void setCurrentFont(const QFont& font);
    QFont currentFont() const;
    void setColour(const QColor& colour);
    QColor colour() const { return m_colour; }

signals:
    void applied();

private:
    void chooseColour();
    void updateSample();

    QFontComboBox* m_fontNameBox;
    QSpinBox* m_fontSizeBox;
    QCheckBox* m_boldCheck;
    QCheckBox* m_italicCheck;
    QCheckBox* m_underlineCheck;
    QCheckBox* m_strikeOutCheck;
    QPushButton* m_colourButton;
    QPushButton* m_applyButton;
    QDialogButtonBox* m_buttons;
    QLabel* m_sample;
    QColor m_colour;
};
