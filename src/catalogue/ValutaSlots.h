#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/ValutaSlot.h"

#include <vector>

// The slots of every currency but the rouble (index 0 has none) and the rules over their order.
class ValutaSlots
{
public:
    // A slot for every row of the catalogue as it stands, each at its first-run default: the
    // British pound, the US dollar and the euro watched, each currency at the position of its
    // catalogue index.
    ValutaSlots();

    // One more than the last index: the catalogue's size when the slots were made.
    int count() const { return int(m_slots.size()); }

    // The currencies that have a slot, in catalogue order.
    auto indices() const { return catalogueRange(1, count()); }

    TValutaSlot& operator[](CatalogueIndex index)
    {
        return m_slots.at(static_cast<std::size_t>(index.row()));
    }
    const TValutaSlot& operator[](CatalogueIndex index) const
    {
        return m_slots.at(static_cast<std::size_t>(index.row()));
    }

    // The lowest currency index whose Order equals the position, or the rouble's when none has it.
    CatalogueIndex ValutaByOrder(int position) const;

    // When the orders are not a permutation of 1..valutaCount() - 1, every currency goes back to the
    // position of its catalogue index. Returns true when it had to.
    bool repairOrder();

    int visibleCount() const;

    static bool watchedByDefault(CatalogueIndex index);

private:
    std::vector<TValutaSlot> m_slots;
};
