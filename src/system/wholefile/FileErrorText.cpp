/*
 * Finds a Russian text for a failed file operation. An errno is looked up in the table directly; a
 * QFileDevice offers only a message and a broad kind of error, so fileErrorText() works backwards
 * and compares the message with the system's wording for each table entry. A message not found
 * there is tried against some phrases of Qt's, then tested for Cyrillic letters, and last replaced
 * by the kind of operation. deviceErrorText() sends files down this path and leaves other devices
 * their own words.
 */
#include "system/wholefile/FileErrorText.h"

#include <QFileDevice>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// One row of the table; `text` is UTF-8 and is decoded where it is returned.
struct Cause
{
    int error;
    const char* text;
};

// The error numbers a file operation meets, and what each means to the user.
const Cause Causes[] = {
    {ENOENT, "нет такого файла или папки"},
    {EACCES, "нет прав доступа"},
    {EPERM, "операция не разрешена"},
    {ENOSPC, "на диске нет места"},
#ifdef EDQUOT
    {EDQUOT, "исчерпана квота на диске"},
#endif
    {EROFS, "файловая система доступна только для чтения"},
    {EISDIR, "это папка, а не файл"},
    {ENOTDIR, "часть пути — не папка"},
    {EEXIST, "файл уже существует"},
    {EFBIG, "файл слишком велик"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {ELOOP, "слишком много символических ссылок в пути"},
    {EIO, "ошибка ввода-вывода"},
    {EMFILE, "открыто слишком много файлов"},
    {ENFILE, "открыто слишком много файлов"},
    {EBUSY, "файл занят"},
    {ETXTBSY, "файл занят"},
    {ENXIO, "устройство недоступно"},
    {ENODEV, "устройство недоступно"},
    {EINVAL, "файл не допускает такой операции"},
    {ESPIPE, "файл не допускает такой операции"},
    {EAGAIN, "файл временно недоступен"},
};

// The last resort of fileErrorText(). With no default label, the compiler can warn when the enum
// gains a value that is not listed.
QString operationText(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::ReadError:
        return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    case QFileDevice::OpenError:
        return QStringLiteral("файл не открывается");
    case QFileDevice::ResourceError:
        return QStringLiteral("не хватает ресурсов системы");
    case QFileDevice::AbortError:
        return QStringLiteral("запись прервана");
    case QFileDevice::TimeOutError:
        return QStringLiteral("время ожидания истекло");
    case QFileDevice::RemoveError:
        return QStringLiteral("файл не удаляется");
    case QFileDevice::RenameError:
        return QStringLiteral("файл не переименовывается");
    case QFileDevice::PositionError:
        return QStringLiteral("ошибка перемещения по файлу");
    case QFileDevice::ResizeError:
        return QStringLiteral("размер файла не меняется");
    case QFileDevice::PermissionsError:
        return QStringLiteral("нет прав доступа");
    case QFileDevice::CopyError:
        return QStringLiteral("файл не копируется");
    case QFileDevice::NoError:
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("ошибка файла");
}

} // namespace

QString systemErrorText(int errorNumber)
{
    for (const Cause& cause : Causes) {
        if (cause.error == errorNumber)
            return QString::fromUtf8(cause.text);
    }
    // The number of an unlisted error stays in the text, so that its cause can still be looked up.
    return QStringLiteral("системная ошибка %1").arg(errorNumber);
}

QString fileErrorText(const QFileDevice& file)
{
    const QString reason = file.errorString();
    // Qt words the system's message just as strerror() does in this locale.
    for (const Cause& cause : Causes) {
        // For ENOENT in an English locale both sides read "No such file or directory". The table
        // goes before the Cyrillic test below because in a Russian locale the system's message is
        // Cyrillic too and would be returned in its own wording.
        if (reason == QString::fromLocal8Bit(std::strerror(cause.error)))
            return QString::fromUtf8(cause.text);
    }
    // QSaveFile's own words.
    if (reason.startsWith(QLatin1String("Existing file ")) &&
        reason.endsWith(QLatin1String(" is not writable")))
        return QStringLiteral("нет прав на запись в этот файл");
    if (reason == QLatin1String("Filename refers to a directory"))
        return QStringLiteral("это папка, а не файл");
    if (reason == QLatin1String("Writing canceled by application"))
        return QStringLiteral("запись прервана");
    // Qt's own words already in Russian, where its translations are loaded.
    if (std::any_of(reason.cbegin(), reason.cend(),
                    [](QChar c) { return c.script() == QChar::Script_Cyrillic; }))
        return reason;
    // An English message that matched nothing above, with WriteError set, gives "ошибка записи".
    return operationText(file.error());
}

QString deviceErrorText(const QIODevice& device)
{
    if (const auto* file = qobject_cast<const QFileDevice*>(&device))
        return fileErrorText(*file);
    return device.errorString();
}
