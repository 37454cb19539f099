/*
 * Hands out the lowest freed slot before letting the table grow, as a player does.
 */
#include "formats/metafile/GdiHandleTable.h"

int GdiHandleTable::take()
{
    int index = m_used.indexOf(false);
    if (index < 0) {
        index = m_used.size();
        m_used.append(true);
    } else {
        m_used[index] = true;
    }
    return m_firstSlot + index;
}

void GdiHandleTable::release(int slot)
{
    const int index = slot - m_firstSlot;
    // Slots outside the table are ignored.
    if (index >= 0 && index < m_used.size())
        m_used[index] = false;
}
