/*
 * Gives each currency its first-run slot and answers questions about board positions by plain
 * scans that start at index 1, since index 0 has no board place.
 */
#include "catalogue/ValutaSlots.h"

ValutaSlots::ValutaSlots() : m_slots(std::size_t(valutaCount()))
{
    for (int index = 1; index < count(); ++index) {
        m_slots[index].Visible = watchedByDefault(index);
        m_slots[index].Order = static_cast<quint8>(index);
    }
}

bool ValutaSlots::watchedByDefault(int index)
{
    // "Английский фунт", "Доллар США", "Евро"
    return index == 5 || index == 31 || index == 32;
}

int ValutaSlots::ValutaByOrder(int position) const
{
    for (int index = 1; index < count(); ++index) {
        if (m_slots[index].Order == position)
            return index;
    }
    return 0;
}

bool ValutaSlots::repairOrder()
{
    // There are as many positions as slots, so finding an owner for each position also rules out
    // duplicates. Orders 1, 3, 3 leave position 2 unowned, and the slots become 1, 2, 3.
    for (int position = 1; position < count(); ++position) {
        if (ValutaByOrder(position) == 0) {
            for (int index = 1; index < count(); ++index)
                m_slots[index].Order = static_cast<quint8>(index);
            return true;
        }
    }
    return false;
}

int ValutaSlots::visibleCount() const
{
    int visible = 0;
    for (int index = 1; index < count(); ++index)
        visible += m_slots[index].Visible ? 1 : 0;
    return visible;
}
