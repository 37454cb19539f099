#pragma once

#include <QIODevice>
#include <QSaveFile>
#include <QString>

// Replaces a file by a new one only when the new one was written whole. The bytes go to a
// temporary file beside the target; every write is checked, and commit() checks the flush to
// the disk, the size on disk against the bytes meant and the rename over the old file. Until
// commit() succeeds the old file stays exactly as it was, and any failure (a full disk, a folder
// that cannot be written, a name taken by a folder) leaves it so and says why in errorString().
//
// It is a write-only device, so that writers of any format write straight into it. After the
// first failed write every further write is refused and commit() fails, so a writer need not
// stop at each failed write itself.
class WholeFile : public QIODevice
{
public:
    explicit WholeFile(const QString& fileName);
    // Drops a file that was not committed.
    ~WholeFile() override;

    QString fileName() const { return m_file.fileName(); }

    // Starts the new file; only write-only modes are accepted. The folder must exist.
    bool open(OpenMode mode = QIODevice::WriteOnly) override;
    bool isSequential() const override { return true; }
    // Appends the whole content of another file; false when it cannot be read to its end.
    bool copyFrom(const QString& sourceFileName);
    // Puts the new file in place of the old one; false, and the old file untouched, when
    // anything failed on the way.
    bool commit();
    // Whether anything failed since open(); errorString() says what.
    bool failed() const { return m_failed; }
    // Drops what was written; the old file stays.
    void cancel();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool fail(const QString& reason);

    QSaveFile m_file;
    qint64 m_meant = 0;
    bool m_failed = false;
};
