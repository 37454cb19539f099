#pragma once

#include <QtGlobal>

// Read-only maps of files that another program may shorten while they are mapped (truncate, a
// copy over the file). Touching a page past the file's new end raises SIGBUS, which would end
// the program. For a registered range the signal puts zero-filled memory in place of the rest of
// the range and marks it faulted, so that the read returns; its owner then checks faulted() and
// reports a read error. Signals for addresses outside every range go on to the handler before.
class MappedRegions
{
public:
    // Registers a mapped range; the slot, or -1 when every slot is taken (the range must then not
    // be read through the map).
    static int add(const char* start, qint64 length);
    // Forgets a range before it is unmapped.
    static void remove(int slot);
    // Whether a read of the range has met the end of the file since it was added.
    static bool faulted(int slot);
};
