/*
 * Lets the user pick a font and a background colour, with a sample that follows each change. The
 * font is kept nowhere but in the widgets: currentFont() puts it together from them on request,
 * while the colour lives in m_colour. Widget signals and both setters end in updateSample(). The
 * caller sets font and colour before showing the dialog, and reads them back on applied() or after
 * acceptance.
 */
#include "ticker/RunnerFontDialog.h"

#include "ticker/TrendColor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QCheckBox* styleBox(const QString& text, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

RunnerFontDialog::RunnerFontDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FontDialog"));
    setWindowTitle(QStringLiteral("Шрифт"));

    m_fontNameBox = new QFontComboBox(this);
    m_fontNameBox->setObjectName(QStringLiteral("cbFontName"));
    m_fontSizeBox = new QSpinBox(this);
    m_fontSizeBox->setObjectName(QStringLiteral("edFontSize"));
    // The lower bound matters to currentFont(), since QFont takes only point sizes above zero. The
    // box clamps what it is given, so 2000 becomes 1638.
    m_fontSizeBox->setRange(1, 1638);
    m_fontSizeBox->setSuffix(QStringLiteral(" пт"));
    m_boldCheck = styleBox(QStringLiteral("&Полужирный"), "cbBold", this);
    m_italicCheck = styleBox(QStringLiteral("&Курсив"), "cbItalic", this);
    m_underlineCheck = styleBox(QStringLiteral("Под&чёркнутый"), "cbUnderline", this);
    m_strikeOutCheck = styleBox(QStringLiteral("&Зачёркнутый"), "cbStrikeOut", this);
    m_colourButton = new QPushButton(QStringLiteral("&Выбрать..."), this);
    m_colourButton->setObjectName(QStringLiteral("btColour"));
    m_sample = new QLabel(QStringLiteral("Евро  34,5678  (+0,1234)"), this);
    m_sample->setObjectName(QStringLiteral("laSample"));
    // A label does not paint its own background by default; without this the colour set in
    // updateSample() would not show.
    m_sample->setAutoFillBackground(true);
    m_sample->setMinimumHeight(48);
    m_sample->setAlignment(Qt::AlignCenter);

    m_buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Apply triggers neither accepted nor rejected of the button box, so its click is connected
    // separately and the dialog stays open.
    m_applyButton = m_buttons->button(QDialogButtonBox::Apply);
    m_applyButton->setText(QStringLiteral("Применить"));
    m_applyButton->setObjectName(QStringLiteral("btApply"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Шрифт:"), m_fontNameBox);
    form->addRow(QStringLiteral("&Размер:"), m_fontSizeBox);
    auto* styles = new QVBoxLayout;
    for (QCheckBox* box : {m_boldCheck, m_italicCheck, m_underlineCheck, m_strikeOutCheck})
        styles->addWidget(box);
    form->addRow(QStringLiteral("Начертание:"), styles);
    form->addRow(QStringLiteral("Цвет &фона:"), m_colourButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_sample);
    layout->addWidget(m_buttons);

    // Connected only after all widgets exist: setRange() above already moves the size from 0 to 1,
    // and updateSample() at that point would use an m_sample not yet created.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &RunnerFontDialog::applied);
    connect(m_colourButton, &QPushButton::clicked, this, &RunnerFontDialog::chooseColour);
    connect(m_fontNameBox, &QFontComboBox::currentFontChanged, this, &RunnerFontDialog::updateSample);
    connect(m_fontSizeBox, &QSpinBox::valueChanged, this, &RunnerFontDialog::updateSample);
    for (QCheckBox* box : {m_boldCheck, m_italicCheck, m_underlineCheck, m_strikeOutCheck})
        connect(box, &QCheckBox::toggled, this, &RunnerFontDialog::updateSample);
}

// Each setter that changes a value already refreshes the sample with a half-set font; the last
// call shows the finished one, even when no widget changed. Of the weight only bold or not bold is
// kept.
void RunnerFontDialog::setCurrentFont(const QFont& font)
{
    m_fontNameBox->setCurrentFont(font);
    m_fontSizeBox->setValue(font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF()));
    m_boldCheck->setChecked(font.bold());
    m_italicCheck->setChecked(font.italic());
    m_underlineCheck->setChecked(font.underline());
    m_strikeOutCheck->setChecked(font.strikeOut());
    updateSample();
}

QFont RunnerFontDialog::currentFont() const
{
    QFont font = m_fontNameBox->currentFont();
    font.setPointSize(m_fontSizeBox->value());
    font.setBold(m_boldCheck->isChecked());
    font.setItalic(m_italicCheck->isChecked());
    font.setUnderline(m_underlineCheck->isChecked());
    font.setStrikeOut(m_strikeOutCheck->isChecked());
    return font;
}

void RunnerFontDialog::setColour(const QColor& colour)
{
    // Stored first, because updateSample() reads m_colour.
    m_colour = colour;
    QPixmap swatch(24, 12);
    swatch.fill(colour);
    m_colourButton->setIcon(QIcon(swatch));
    // Gives screen readers the colour that the icon shows only visually, as text such as #ff0000
    // for red.
    m_colourButton->setAccessibleDescription(colour.name());
    updateSample();
}

void RunnerFontDialog::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(m_colour, this, QStringLiteral("Цвет фона"));
    // A cancelled colour dialog returns an invalid colour, and the previous choice then stays.
    if (chosen.isValid())
        setColour(chosen);
}

void RunnerFontDialog::updateSample()
{
    m_sample->setFont(currentFont());
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::Window, m_colour);
    // The text colour is worked out from the background, so it has to be set again whenever
    // m_colour changes.
    palette.setColor(QPalette::WindowText, TrendColor(1, m_colour));
    m_sample->setPalette(palette);
}
