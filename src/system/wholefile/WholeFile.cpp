/*
 * Passes written bytes on to a QSaveFile and lets it replace the target only if the whole sequence
 * worked. Callers open(), write or copyFrom(), then commit(); without the last step the
 * destructor's cancel() discards the work. writeData() adds up the requested sizes in m_meant, and
 * fail() sets m_failed, which stops later writes and makes commit() drop the temporary file.
 */
#include "system/wholefile/WholeFile.h"

#include "system/wholefile/FileErrorText.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace {

constexpr qint64 CopyChunk = 1 << 20;

} // namespace

WholeFile::WholeFile(const QString& fileName) : m_file(fileName)
{
}

WholeFile::~WholeFile()
{
    cancel();
}

bool WholeFile::open(OpenMode mode)
{
    // Append or ReadWrite leaves extra bits after the mask and is refused; WriteOnly with Truncate
    // passes.
    if ((mode & ~(QIODevice::Truncate | QIODevice::Unbuffered)) != QIODevice::WriteOnly || isOpen())
        return fail(QStringLiteral("файл нельзя открыть так"));
    m_meant = 0;
    m_failed = false;
    if (!m_file.open(QIODevice::WriteOnly))
        return fail(fileErrorText(m_file));
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 WholeFile::readData(char*, qint64)
{
    return -1;
}

qint64 WholeFile::writeData(const char* data, qint64 size)
{
    if (m_failed)
        return -1;
    m_meant += size;
    const qint64 written = m_file.write(data, size);
    if (written != size) {
        fail(fileErrorText(m_file));
        return -1;
    }
    return written;
}

bool WholeFile::copyFrom(const QString& sourceFileName)
{
    QFile source(sourceFileName);
    if (!source.open(QIODevice::ReadOnly))
        return fail(fileErrorText(source));
    const qint64 expected = source.size();
    qint64 copied = 0;
    while (!m_failed) {
        const QByteArray chunk = source.read(CopyChunk);
        // Empty means either the end or a read error; the checks after the loop tell them apart.
        if (chunk.isEmpty())
            break;
        write(chunk);
        copied += chunk.size();
    }
    if (m_failed)
        return false;
    if (source.error() != QFileDevice::NoError)
        return fail(fileErrorText(source));
    if (copied != expected)
        return fail(QStringLiteral("прочитано %1 байт из %2").arg(copied).arg(expected));
    return true;
}

bool WholeFile::commit()
{
    if (!isOpen())
        return fail(QStringLiteral("файл не открыт"));
    QIODevice::close();
    bool ok = !m_failed;
    // Qt's own buffer must be emptied first, because fsync() covers only bytes the system already
    // has.
    if (ok && !m_file.flush())
        ok = fail(fileErrorText(m_file));
#ifdef Q_OS_UNIX
    // Written bytes may still be lost on the way to the disk; they are counted only once there.
    if (ok && fsync(m_file.handle()) != 0)
        ok = fail(systemErrorText(errno));
#endif
    // With 10 bytes requested and 8 in the file, the commit fails here.
    if (ok && m_file.size() != m_meant)
        ok = fail(QStringLiteral("записано %1 байт из %2").arg(m_file.size()).arg(m_meant));
    if (!ok) {
        m_file.cancelWriting();
        m_file.commit(); // removes the temporary file
        return false;
    }
    if (!m_file.commit())
        return fail(fileErrorText(m_file));
    return true;
}

void WholeFile::cancel()
{
    if (isOpen())
        QIODevice::close();
    // After a finished commit() m_file is closed, so the destructor's call does nothing.
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit();
    }
}

bool WholeFile::fail(const QString& reason)
{
    if (!m_failed)
        setErrorString(reason); // the first failure is the one that explains the rest
    m_failed = true;
    return false;
}
