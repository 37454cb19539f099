/*
 * Wraps one stream of bytes in a compound file, the sector-based container of the older Office
 * formats, built in memory as a single byte array. The stream is padded first, because its sector
 * count fixes where the rest lies; then the sizes of the allocation tables are settled, and the
 * parts are appended in the order their sector numbers were given out. The header has no sector
 * number, so sector n starts at byte (n + 1) * 512.
 */
#include "CompoundFile.h"

#include <QList>
#include <QtEndian>
#include <algorithm>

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

void put16(QByteArray& bytes, qsizetype offset, quint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

void put32(QByteArray& bytes, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// A 128-byte directory entry; `type` 5 is the root storage, 2 a stream.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray entry(128, '\0');
    for (qsizetype i = 0; i < name.size(); ++i)
        put16(entry, 2 * i, name.at(i).unicode());
    // The length is in bytes and counts the terminating zero, which the zero-filled entry already
    // supplies: "Root Entry" has 10 characters and gives 22.
    put16(entry, 64, quint16(2 * (name.size() + 1)));
    entry[66] = char(type);
    entry[67] = 1; // black in the red-black tree of siblings
    put32(entry, 68, NoStream);
    put32(entry, 72, NoStream);
    put32(entry, 76, child);
    put32(entry, 116, start);
    put32(entry, 120, size);
    return entry;
}

// Type 0 marks the entry as free; its sibling and child links must still read as absent, since 0
// would point at the root entry.
QByteArray unusedEntry()
{
    QByteArray entry(128, '\0');
    put32(entry, 68, NoStream);
    put32(entry, 72, NoStream);
    put32(entry, 76, NoStream);
    return entry;
}

} // namespace

QByteArray CompoundFile::withStream(const QString& streamName, const QByteArray& stream)
{
    QByteArray content = stream;
    // A stream below 4096 bytes would belong in the mini stream, so zero padding up to the cutoff
    // lets the file do without a mini FAT.
    if (content.size() < MiniStreamCutoff)
        content.append(MiniStreamCutoff - content.size(), '\0');
    content.append(sectorsFor(content.size()) * SectorSize - content.size(), '\0');

    // Sectors in file order: the stream, one directory sector, the allocation table (FAT), then
    // the DIFAT sectors that list FAT sectors beyond the 109 the header holds.
    const qsizetype streamSectors = content.size() / SectorSize;
    // The tables describe their own sectors too, so their sizes depend on themselves and are
    // recomputed until they stop changing. With 127 stream sectors, one FAT sector gives a total
    // of 129, which needs two; the next pass counts 130, still two, and ends.
    qsizetype fatSectors = 1;
    qsizetype difatSectors = 0;
    for (;;) {
        const qsizetype total = streamSectors + 1 + fatSectors + difatSectors;
        const qsizetype neededFat = (total + EntriesPerSector - 1) / EntriesPerSector;
        // A DIFAT sector has 127 usable slots, the last being the link: 236 FAT sectors need one
        // DIFAT sector, 237 need two.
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

    QByteArray header(SectorSize, '\0');
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::copy_n(signature, 8, header.data());
    put16(header, 0x18, 0x003E); // minor version
    put16(header, 0x1A, 0x0003); // major version 3: 512-byte sectors
    put16(header, 0x1C, 0xFFFE); // little-endian
    put16(header, 0x1E, 9);      // sector size 2^9
    put16(header, 0x20, 6);      // mini sector size 2^6
    put32(header, 0x2C, quint32(fatSectors));
    put32(header, 0x30, directoryStart);
    put32(header, 0x38, MiniStreamCutoff);
    put32(header, 0x3C, EndOfChain); // no mini FAT
    put32(header, 0x40, 0);
    put32(header, 0x44, difatSectors > 0 ? difatStart : EndOfChain);
    put32(header, 0x48, quint32(difatSectors));
    for (qsizetype i = 0; i < HeaderFatSlots; ++i)
        put32(header, 0x4C + 4 * i, i < fatSectors ? fatStart + quint32(i) : FreeSector);

    QByteArray file = header + content;
    file += directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    // The recorded size is the padded one, so a reader gets the trailing zeros as part of the
    // stream.
    file += directoryEntry(streamName, 2, NoStream, 0, quint32(content.size()));
    // Four 128-byte entries fill the single directory sector exactly; any other number would shift
    // the FAT away from fatStart.
    file += unusedEntry() + unusedEntry();

    QByteArray fatBytes(fat.size() * 4, '\0');
    for (qsizetype i = 0; i < fat.size(); ++i)
        put32(fatBytes, 4 * i, fat.at(i));
    file += fatBytes;

    // Each DIFAT sector lists 127 further FAT sectors and ends with the next DIFAT sector.
    qsizetype listed = HeaderFatSlots;
    for (qsizetype d = 0; d < difatSectors; ++d) {
        // Bytes of 0xFF leave unused slots reading as FreeSector.
        QByteArray sector(SectorSize, '\xFF');
        for (qsizetype i = 0; i < EntriesPerSector - 1 && listed < fatSectors; ++i, ++listed)
            put32(sector, 4 * i, fatStart + quint32(listed));
        put32(sector, SectorSize - 4, d + 1 < difatSectors ? difatStart + quint32(d + 1) : EndOfChain);
        file += sector;
    }
    return file;
}
