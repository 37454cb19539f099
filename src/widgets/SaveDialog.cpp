#include "widgets/SaveDialog.h"

#include "system/desktop/PortalFileChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QWindow>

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

// The file types as the portal takes them: the masks come from the parentheses of a description.
QList<PortalFileChooser::Filter> portalFilters(const QStringList& nameFilters)
{
    static const QRegularExpression masks(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    QList<PortalFileChooser::Filter> filters;
    for (const QString& description : nameFilters) {
        const QRegularExpressionMatch match = masks.match(description);
        filters.append({description, match.hasMatch() ? match.captured(1).split(u' ', Qt::SkipEmptyParts)
                                                      : QStringList{QStringLiteral("*")}});
    }
    return filters;
}

// The window's handle as the portal names it, so that its dialog stays above the window.
QString portalParent(const QWidget* parent)
{
    const QWidget* window = parent ? parent->window() : nullptr;
    if (!window || !window->windowHandle() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:") + QString::number(window->windowHandle()->winId(), 16);
}

// Keeps the user's input from the window while the desktop's dialog asks, as a modal dialog would.
class WindowBlock
{
public:
    explicit WindowBlock(QWidget* parent) : m_window(parent ? parent->window() : nullptr)
    {
        if (!m_window)
            return;
        m_focus = m_window->focusWidget();
        m_window->setEnabled(false);
    }
    ~WindowBlock()
    {
        if (!m_window)
            return;
        m_window->setEnabled(true);
        if (m_focus)
            m_focus->setFocus();
    }
    WindowBlock(const WindowBlock&) = delete;
    WindowBlock& operator=(const WindowBlock&) = delete;

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

// Qt's own translations leave a folder's type in English ("Folder"); the types of files come from
// the desktop's file type names in the user's language.
class FileTypeNames : public QFileIconProvider
{
public:
    QString type(const QFileInfo& info) const override
    {
        return info.isDir() ? QStringLiteral("Папка") : QFileIconProvider::type(info);
    }
};

// Qt writes file sizes with English units ("2,93 KiB") in every language: the size column says
// them in Russian.
class RussianSizes : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || index.column() != 1 || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (files->isDir(source))
            return QString();
        const double size = double(files->size(source));
        const QLocale locale;
        if (size < 1024)
            return QStringLiteral("%1 байт").arg(locale.toString(qint64(size)));
        const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
        double value = size / 1024;
        int unit = 0;
        while (value >= 1024 && unit < 3) {
            value /= 1024;
            ++unit;
        }
        return QStringLiteral("%1 %2").arg(locale.toString(value, 'f', 1), QString::fromUtf8(units[unit]));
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
    // The desktop's own dialog where the desktop offers one through its portal.
    std::optional<PortalFileChooser::Choice> choice;
    if (PortalFileChooser::available()) {
        const WindowBlock block(m_parent);
        choice = PortalFileChooser::saveFile(portalParent(m_parent), Title, portalFilters(m_nameFilters),
                                             m_filterIndex - 1, m_fileName);
    }
    if (choice) {
        if (choice->file.isEmpty())
            return false;
        m_fileName = choice->file;
        if (choice->filter >= 0)
            m_filterIndex = choice->filter + 1;
        return true;
    }

    // Else Qt's own dialog in Russian, which keeps the file type position.
    FileTypeNames typeNames;
    FileSaveDialog dialog(m_parent, Title);
    dialog.setIconProvider(&typeNames);
    dialog.setProxyModel(new RussianSizes(&dialog));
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
