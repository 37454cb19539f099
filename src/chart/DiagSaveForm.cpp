/*
 * Asks for a picture format and a destination, each held as the checked id of a button group. The
 * constructor gives every radio button its id, the enum value for a format and `ToClipboard` or
 * `ToFile` for a destination. `format()` and `toFile()` later turn the checked id back into an
 * answer, so neither choice is stored anywhere else. Nothing is saved here.
 */
#include "chart/DiagSaveForm.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int ToClipboard = 0;
constexpr int ToFile = 1;
constexpr int FormatColumns = 3;

// The box owns the button; the group only makes the choice exclusive and maps the button to `id`.
QRadioButton* addRadio(QGroupBox* box, QButtonGroup* group, const QString& text, int id)
{
    auto* button = new QRadioButton(text, box);
    group->addButton(button, id);
    return button;
}

} // namespace

TfmDiagSave::TfmDiagSave(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmDiagSave"));
    setWindowTitle(QStringLiteral("Сохраниние диаграммы"));

    rgFormat = new QGroupBox(QStringLiteral("Формат"), this);
    rgFormat->setObjectName(QStringLiteral("rgFormat"));
    formatButtons = new QButtonGroup(rgFormat);
    // Three columns, the Windows formats on the first row.
    auto* formatLayout = new QGridLayout(rgFormat);
    // Counts the buttons placed so far: position 4 (SVG) gives 4 / 3 = row 1 and 4 % 3 = column 1.
    int position = 0;
    for (const PictureFormat format : PictureFormats::all()) {
        formatLayout->addWidget(
            addRadio(rgFormat, formatButtons, PictureFormats::extension(format).toUpper(), int(format)),
            position / FormatColumns, position % FormatColumns);
        ++position;
    }
    // One button is checked from the start and an exclusive group keeps one checked, so `format()`
    // does not have to deal with the id -1 of an empty choice.
    formatButtons->button(int(PictureFormat::Bmp))->setChecked(true);

    rgSaveTo = new QGroupBox(QStringLiteral("Сохранить диаграмму"), this);
    rgSaveTo->setObjectName(QStringLiteral("rgSaveTo"));
    saveToButtons = new QButtonGroup(rgSaveTo);
    auto* saveToLayout = new QVBoxLayout(rgSaveTo);
    saveToLayout->addWidget(addRadio(rgSaveTo, saveToButtons, QStringLiteral("В буфер обмена"), ToClipboard));
    saveToLayout->addWidget(addRadio(rgSaveTo, saveToButtons, QStringLiteral("В файл"), ToFile));
    saveToButtons->button(ToClipboard)->setChecked(true);

    Button1 = new QPushButton(QStringLiteral("ОК"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rgFormat);
    layout->addWidget(rgSaveTo);
    layout->addStretch();
    layout->addLayout(buttons);
    // The size hint is right only once the layout holds all its widgets, so this stays last.
    setFixedSize(sizeHint().expandedTo(QSize(269, 170)));
}

PictureFormat TfmDiagSave::format() const
{
    return PictureFormat(formatButtons->checkedId());
}

bool TfmDiagSave::toFile() const
{
    return saveToButtons->checkedId() == ToFile;
}
