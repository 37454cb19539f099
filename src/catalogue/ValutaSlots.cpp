/*
 * Keeps one slot per currency other than the rouble and treats the Order fields as a permutation
 * of board positions. The order check looks up positions one by one, and the rouble as an answer
 * means that no slot holds the position.
 */
#include "catalogue/ValutaSlots.h"

ValutaSlots::ValutaSlots() : m_slots(std::size_t(valutaCount()))
{
    for (const CatalogueIndex index : indices()) {
        (*this)[index].Visible = watchedByDefault(index);
        (*this)[index].Order = static_cast<quint8>(index.row());
    }
}

bool ValutaSlots::watchedByDefault(CatalogueIndex index)
{
    // "Английский фунт", "Доллар США", "Евро"
    return index == CatalogueIndex(5) || index == CatalogueIndex(31) || index == CatalogueIndex(32);
}

CatalogueIndex ValutaSlots::ValutaByOrder(int position) const
{
    for (const CatalogueIndex index : indices()) {
        if ((*this)[index].Order == position)
            return index;
    }
    return RoubleIndex;
}

bool ValutaSlots::repairOrder()
{
    // There are as many slots as positions, so a duplicate or out-of-range order leaves some
    // position unowned. Orders 1, 1, 3 lack position 2 and become 1, 2, 3.
    for (int position = 1; position < count(); ++position) {
        if (ValutaByOrder(position) == RoubleIndex) {
            for (const CatalogueIndex index : indices())
                (*this)[index].Order = static_cast<quint8>(index.row());
            return true;
        }
    }
    return false;
}

int ValutaSlots::visibleCount() const
{
    int visible = 0;
    for (const CatalogueIndex index : indices())
        visible += (*this)[index].Visible ? 1 : 0;
    return visible;
}
