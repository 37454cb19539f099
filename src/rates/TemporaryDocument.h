#pragma once

#include <QString>

// The temporary file "TMP.txt" in GetTempDir that a document of the rates service is downloaded
// into and read from. It is removed when the object goes, however the reading ended.
class TemporaryDocument
{
public:
    TemporaryDocument();
    ~TemporaryDocument();
    TemporaryDocument(const TemporaryDocument&) = delete;
    TemporaryDocument& operator=(const TemporaryDocument&) = delete;

    const QString& fileName() const { return m_fileName; }
    // Removes the file now, once a document has been read, before the next one is fetched.
    void remove() const;

private:
    QString m_fileName;
};
