#pragma once

#include <QList>

// The object table a metafile player keeps: a created object takes the lowest free slot and a
// deleted one frees it. WMF counts slots from 0; EMF reserves slot 0 for the metafile itself.
class GdiHandleTable
{
public:
    explicit GdiHandleTable(int firstSlot) : m_firstSlot(firstSlot) {}

    int take();
    void release(int slot);
    // Slots the table needed at its fullest, the reserved ones included.
    int size() const { return m_firstSlot + m_used.size(); }

private:
    int m_firstSlot;
    QList<bool> m_used;
};
