#pragma once

#include <QByteArray>
#include <QString>

// An OLE2 compound document (version 3, 512-byte sectors) holding one stream under its root,
// the container of Excel 97-2003 workbooks. Streams shorter than 4096 bytes are padded with
// zeros to that size, so that everything lives in regular sectors and no mini stream is needed.
class CompoundFile
{
public:
    static QByteArray withStream(const QString& streamName, const QByteArray& stream);
};
