/*
 * Fixes the file's name at construction and deletes the file on request and again at destruction;
 * deleting an absent file does nothing.
 */
#include "rates/TemporaryDocument.h"

#include "system/userdirs/PrivateFolder.h"

#include <QFile>

TemporaryDocument::TemporaryDocument() : m_fileName(GetTempDir() + QStringLiteral("TMP.txt"))
{
}

TemporaryDocument::~TemporaryDocument()
{
    remove();
}

void TemporaryDocument::remove() const
{
    QFile::remove(m_fileName);
}
