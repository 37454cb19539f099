#include "formats/export/CompoundFile.h"

#include "formats/bytes/LittleEndianBytes.h"

#include <QList>

namespace {

constexpr qsizetype SectorSize = 512;
constexpr qsizetype EntriesPerSector = SectorSize / 4;
constexpr qsizetype MiniStreamCutoff = 4096;
constexpr qsizetype HeaderFatSlots = 109;
constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSector = 0xFFFFFFFD;
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;

qsizetype sectorsFor(qsizetype bytes)
{
    return (bytes + SectorSize - 1) / SectorSize;
}

// A 128-byte directory entry; `type` 5 is the root storage, 2 a stream, 0 an unused entry.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    LittleEndianBytes entry;
    for (QChar c : name)
        entry.u16(c.unicode());
    entry.zeros(64 - entry.size());
    entry.u16(name.isEmpty() ? 0 : quint16(2 * (name.size() + 1)));
    entry.u8(type).u8(type == 0 ? 0 : 1); // black in the red-black tree of siblings
    entry.u32(NoStream).u32(NoStream).u32(child);
    entry.zeros(36); // class id, state bits, creation and modification times
    entry.u32(start).u32(size).u32(0);
    return entry.data();
}

} // namespace

QByteArray CompoundFile::withStream(const QString& streamName, const QByteArray& stream)
{
    QByteArray content = stream;
    if (content.size() < MiniStreamCutoff)
        content.append(MiniStreamCutoff - content.size(), '\0');
    content.append(sectorsFor(content.size()) * SectorSize - content.size(), '\0');

    // Sectors in file order: the stream, one directory sector, the allocation table (FAT), then
    // the DIFAT sectors that list FAT sectors beyond the 109 the header holds.
    const qsizetype streamSectors = content.size() / SectorSize;
    qsizetype fatSectors = 1;
    qsizetype difatSectors = 0;
    for (;;) {
        const qsizetype total = streamSectors + 1 + fatSectors + difatSectors;
        const qsizetype neededFat = (total + EntriesPerSector - 1) / EntriesPerSector;
        const qsizetype neededDifat =
            neededFat > HeaderFatSlots
                ? (neededFat - HeaderFatSlots + EntriesPerSector - 2) / (EntriesPerSector - 1)
                : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors)
            break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    const quint32 directoryStart = quint32(streamSectors);
    const quint32 fatStart = directoryStart + 1;
    const quint32 difatStart = fatStart + quint32(fatSectors);

    QList<quint32> fat(fatSectors * EntriesPerSector, FreeSector);
    for (qsizetype i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? quint32(i + 1) : EndOfChain;
    fat[directoryStart] = EndOfChain;
    for (qsizetype i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = FatSector;
    for (qsizetype i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = DifatSector;

    LittleEndianBytes file;
    file.bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").zeros(16); // signature, no class id
    file.u16(0x003E).u16(0x0003);                             // version 3: 512-byte sectors
    file.u16(0xFFFE);                                         // little-endian
    file.u16(9).u16(6);                                       // sector size 2^9, mini sector size 2^6
    file.zeros(6).u32(0); // reserved; no directory sector count in version 3
    file.u32(quint32(fatSectors)).u32(directoryStart).u32(0);
    file.u32(MiniStreamCutoff).u32(EndOfChain).u32(0); // no mini FAT
    file.u32(difatSectors > 0 ? difatStart : EndOfChain).u32(quint32(difatSectors));
    for (qsizetype i = 0; i < HeaderFatSlots; ++i)
        file.u32(i < fatSectors ? fatStart + quint32(i) : FreeSector);
    Q_ASSERT(file.size() == SectorSize);

    file.bytes(content);
    file.bytes(directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
    file.bytes(directoryEntry(streamName, 2, NoStream, 0, quint32(content.size())));
    file.bytes(directoryEntry({}, 0, NoStream, 0, 0)).bytes(directoryEntry({}, 0, NoStream, 0, 0));

    for (quint32 next : fat)
        file.u32(next);

    // Each DIFAT sector lists 127 further FAT sectors and ends with the next DIFAT sector.
    qsizetype listed = HeaderFatSlots;
    for (qsizetype d = 0; d < difatSectors; ++d) {
        for (qsizetype i = 0; i < EntriesPerSector - 1; ++i, ++listed)
            file.u32(listed < fatSectors ? fatStart + quint32(listed) : FreeSector);
        file.u32(d + 1 < difatSectors ? difatStart + quint32(d + 1) : EndOfChain);
    }
    return file.data();
}
