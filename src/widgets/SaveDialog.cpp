#include "widgets/SaveDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// Qt's file dialog asking in Russian before it replaces a file; on No it stays open.
class FileSaveDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override
    {
        const QString file = selectedFiles().value(0);
        if (!file.isEmpty() && !SaveDialog::mayReplace(file, this))
            return;
        QFileDialog::accept();
    }
};

} // namespace

const QString SaveDialog::Title = QStringLiteral("Сохранить файл");

SaveDialog::SaveDialog(QWidget* parent) : QObject(parent), m_parent(parent)
{
    setObjectName(QStringLiteral("SaveDialog1"));
}

void SaveDialog::setFilter(const QString& filter)
{
    m_nameFilters.clear();
    const QStringList parts = filter.split(u'|');
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        // The dialog reads the masks from the parentheses at the end of a description.
        const QString mask = QString(parts[i + 1]).replace(u';', u' ');
        m_nameFilters.append(description.endsWith(u')') ? description
                                                        : QStringLiteral("%1 (%2)").arg(description, mask));
    }
}

bool SaveDialog::execute()
{
    // Qt's own dialog, the same on every desktop, so that it keeps the file type position and
    // tests can drive it.
    FileSaveDialog dialog(m_parent, Title);
    dialog.setObjectName(objectName());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setSizeGripEnabled(true);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файла:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    if (!m_nameFilters.isEmpty()) {
        dialog.setNameFilters(m_nameFilters);
        dialog.selectNameFilter(m_nameFilters.value(m_filterIndex - 1, m_nameFilters.first()));
    }
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = dialog.selectedFiles().first();
    const int chosen = int(m_nameFilters.indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0)
        m_filterIndex = chosen + 1;
    return true;
}

QString SaveDialog::withExtension(const QString& fileName, const QString& extension)
{
    if (fileName.right(extension.size()).compare(extension, Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + u'.' + extension;
}

QString SaveDialog::completedFileName(const QString& extension, QWidget* parent) const
{
    const QString completed = withExtension(m_fileName, extension);
    if (completed != m_fileName && !mayReplace(completed, parent))
        return {};
    return completed;
}

bool SaveDialog::mayReplace(const QString& file, QWidget* parent)
{
    return !QFileInfo(file).isFile() ||
           QMessageBox::question(
               parent, Title,
               QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(file)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
