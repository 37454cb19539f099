/*
 * Tracks which object slots the current and the saved states still use, so that a caller deletes
 * an object once nothing refers to it.
 */
#include "formats/metafile/GdiSelection.h"

#include <algorithm>

std::optional<int> GdiSelection::select(Kind kind, int slot)
{
    const std::optional<int> replaced = m_current[kind];
    m_current[kind] = slot;
    // Tested after the new slot is stored, otherwise the replaced one would still count as held.
    if (!replaced || held(*replaced))
        return std::nullopt;
    return replaced;
}

void GdiSelection::save()
{
    m_saved.append(m_current);
}

QList<int> GdiSelection::restore()
{
    if (m_saved.isEmpty())
        return {};
    const Selection leaving = m_current;
    // The saved selection comes back first, so slots it shares with the abandoned one stay held.
    m_current = m_saved.takeLast();
    QList<int> freed;
    for (const std::optional<int>& slot : leaving) {
        if (slot && !held(*slot))
            freed.append(*slot);
    }
    return freed;
}

bool GdiSelection::held(int slot) const
{
    const auto holds = [slot](const Selection& selection) {
        return std::find(selection.begin(), selection.end(), slot) != selection.end();
    };
    return holds(m_current) || std::any_of(m_saved.begin(), m_saved.end(), holds);
}
