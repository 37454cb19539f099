#pragma once

#include <QList>
#include <array>
#include <optional>

// The pen, brush and font a device context has selected, as slots of its object table, and the
// selections its saved states bring back on restore. An object may be deleted only when neither
// the context nor a saved state holds it: a restore selects the saved objects again.
class GdiSelection
{
public:
    enum Kind
    {
        Pen,
        Brush,
        Font
    };

    // Records that `slot` is now selected for its kind; returns the slot it replaced when
    // nothing holds that one any longer, so that it can be deleted.
    std::optional<int> select(Kind kind, int slot);
    void save();
    // Brings back the last saved selection; returns the slots selected since the save that
    // nothing holds any longer.
    QList<int> restore();

private:
    using Selection = std::array<std::optional<int>, 3>;
    bool held(int slot) const;

    Selection m_current;
    QList<Selection> m_saved;
};
