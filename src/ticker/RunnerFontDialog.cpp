/*
 * A dialog for choosing a font and a background colour, with a sample line that follows each
 * change. The controls hold the font, which currentFont reads back, while the colour is kept in
 * m_colour. Every control's change signal and both setters lead to updateSample, so the sample is
 * drawn from the same values the caller would read. Apply emits applied and leaves the dialog
 * open; OK and Cancel close it.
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

    cbFontName = new QFontComboBox(this);
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    edFontSize = new QSpinBox(this);
    edFontSize->setObjectName(QStringLiteral("edFontSize"));
    edFontSize->setRange(1, 1638);
    edFontSize->setSuffix(QStringLiteral(" пт"));
    cbBold = styleBox(QStringLiteral("&Полужирный"), "cbBold", this);
    cbItalic = styleBox(QStringLiteral("&Курсив"), "cbItalic", this);
    cbUnderline = styleBox(QStringLiteral("Под&чёркнутый"), "cbUnderline", this);
    cbStrikeOut = styleBox(QStringLiteral("&Зачёркнутый"), "cbStrikeOut", this);
    btColour = new QPushButton(QStringLiteral("&Выбрать..."), this);
    btColour->setObjectName(QStringLiteral("btColour"));
    m_sample = new QLabel(QStringLiteral("Евро  34,5678  (+0,1234)"), this);
    m_sample->setObjectName(QStringLiteral("laSample"));
    // Without this the label would not paint the background that updateSample puts into its
    // palette.
    m_sample->setAutoFillBackground(true);
    m_sample->setMinimumHeight(48);
    m_sample->setAlignment(Qt::AlignCenter);

    buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    btApply = buttons->button(QDialogButtonBox::Apply);
    btApply->setText(QStringLiteral("Применить"));
    btApply->setObjectName(QStringLiteral("btApply"));

    auto* form = new QFormLayout;
    // The form makes each of these labels the buddy of its field, so the letter after "&" moves
    // the focus there. The styles row holds a layout, which gets no buddy, so its check boxes
    // carry their own shortcuts.
    form->addRow(QStringLiteral("&Шрифт:"), cbFontName);
    form->addRow(QStringLiteral("&Размер:"), edFontSize);
    auto* styles = new QVBoxLayout;
    for (QCheckBox* box : {cbBold, cbItalic, cbUnderline, cbStrikeOut})
        styles->addWidget(box);
    form->addRow(QStringLiteral("Начертание:"), styles);
    form->addRow(QStringLiteral("Цвет &фона:"), btColour);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_sample);
    layout->addWidget(buttons);

    // Connected last, so setting up the controls, such as the range that moves the size from 0 to
    // 1, does not run updateSample. The sample keeps its default look until a setter is called or
    // the user changes something.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btApply, &QPushButton::clicked, this, &RunnerFontDialog::applied);
    connect(btColour, &QPushButton::clicked, this, &RunnerFontDialog::chooseColour);
    connect(cbFontName, &QFontComboBox::currentFontChanged, this, &RunnerFontDialog::updateSample);
    connect(edFontSize, &QSpinBox::valueChanged, this, &RunnerFontDialog::updateSample);
    for (QCheckBox* box : {cbBold, cbItalic, cbUnderline, cbStrikeOut})
        connect(box, &QCheckBox::toggled, this, &RunnerFontDialog::updateSample);
}

void RunnerFontDialog::setCurrentFont(const QFont& font)
{
    cbFontName->setCurrentFont(font);
    edFontSize->setValue(font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF()));
    cbBold->setChecked(font.bold());
    cbItalic->setChecked(font.italic());
    cbUnderline->setChecked(font.underline());
    cbStrikeOut->setChecked(font.strikeOut());
    // The setters above signal only when a value really changes, so this call covers a font equal
    // to the one already shown.
    updateSample();
}

// Starts from the font of the family box and overrides the size and the four styles. Bold is a
// plain yes or no: a weight of 600 ticks the box and is read back as 700.
QFont RunnerFontDialog::currentFont() const
{
    QFont font = cbFontName->currentFont();
    font.setPointSize(edFontSize->value());
    font.setBold(cbBold->isChecked());
    font.setItalic(cbItalic->isChecked());
    font.setUnderline(cbUnderline->isChecked());
    font.setStrikeOut(cbStrikeOut->isChecked());
    return font;
}

void RunnerFontDialog::setColour(const QColor& colour)
{
    m_colour = colour;
    QPixmap swatch(24, 12);
    swatch.fill(colour);
    btColour->setIcon(QIcon(swatch));
    // The swatch is only visible, so the colour's #rrggbb name is given to screen readers as well.
    btColour->setAccessibleDescription(colour.name());
    updateSample();
}

void RunnerFontDialog::chooseColour()
{
    const QColor chosen = QColorDialog::getColor(m_colour, this, QStringLiteral("Цвет фона"));
    // Cancelling the colour dialog returns an invalid colour, and the current one then stays.
    if (chosen.isValid())
        setColour(chosen);
}

void RunnerFontDialog::updateSample()
{
    m_sample->setFont(currentFont());
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::Window, m_colour);
    // The text colour is worked out against the background, so it has to be set again whenever
    // m_colour changes. The trend of 1 goes with the positive change in the sample text.
    palette.setColor(QPalette::WindowText, TrendColor(1, m_colour));
    m_sample->setPalette(palette);
}
