/*
 * Builds a modal-style choice of picture format and destination, and hands the answers back
 * through two getters. The constructor fills two radio groups whose button ids carry the meaning:
 * enum values in one, the two destination constants in the other. The getters read the checked id
 * straight from the groups, so they keep working after the dialog has been accepted or rejected;
 * the caller has to look at the dialog result itself.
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

// The box owns the button as its parent, while the group only makes the choice exclusive and maps
// the button to `id`. Ids must not be -1, which QButtonGroup takes as a request to assign one
// itself.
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

    m_formatBox = new QGroupBox(QStringLiteral("Формат"), this);
    m_formatBox->setObjectName(QStringLiteral("rgFormat"));
    m_formatButtons = new QButtonGroup(m_formatBox);
    // Three columns, the Windows formats on the first row.
    auto* formatLayout = new QGridLayout(m_formatBox);
    int position = 0;
    for (const PictureFormat format : PictureFormats::all()) {
        // Integer division gives the row and the remainder the column: position 4 lands in row 1,
        // column 1.
        formatLayout->addWidget(
            addRadio(m_formatBox, m_formatButtons, PictureFormats::extension(format).toUpper(), int(format)),
            position / FormatColumns, position % FormatColumns);
        ++position;
    }
    // One button is checked from the start, and an exclusive group does not let the user uncheck
    // it, so checkedId() does not return -1 in format().
    m_formatButtons->button(int(PictureFormat::Bmp))->setChecked(true);

    m_saveToBox = new QGroupBox(QStringLiteral("Сохранить диаграмму"), this);
    m_saveToBox->setObjectName(QStringLiteral("rgSaveTo"));
    m_saveToButtons = new QButtonGroup(m_saveToBox);
    auto* saveToLayout = new QVBoxLayout(m_saveToBox);
    saveToLayout->addWidget(
        addRadio(m_saveToBox, m_saveToButtons, QStringLiteral("В буфер обмена"), ToClipboard));
    saveToLayout->addWidget(addRadio(m_saveToBox, m_saveToButtons, QStringLiteral("В файл"), ToFile));
    m_saveToButtons->button(ToClipboard)->setChecked(true);

    m_okButton = new QPushButton(QStringLiteral("ОК"), this);
    m_okButton->setObjectName(QStringLiteral("Button1"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("Button2"));
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_formatBox);
    layout->addWidget(m_saveToBox);
    layout->addStretch();
    layout->addLayout(buttons);
    // The size hint is taken only after every widget is in the layout; larger fonts or longer
    // captions can push it past the minimum of 269 by 170.
    setFixedSize(sizeHint().expandedTo(QSize(269, 170)));
}

// The cast relies on the constructor having used the enum values as button ids.
PictureFormat TfmDiagSave::format() const
{
    return PictureFormat(m_formatButtons->checkedId());
}

bool TfmDiagSave::toFile() const
{
    return m_saveToButtons->checkedId() == ToFile;
}
