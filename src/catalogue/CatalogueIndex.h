#pragma once

#include <QHashFunctions>
#include <ranges>

// A row of the catalogue, by which the program refers to a currency everywhere: 0 is the rouble.
// It is a type of its own, so that it is never taken for a currency's ISO number (the archive's
// VALUTAID) or for a board position, which are ints too.
class CatalogueIndex
{
public:
    constexpr CatalogueIndex() = default;
    constexpr explicit CatalogueIndex(int row) : m_row(row) {}

    constexpr int row() const { return m_row; }

    friend constexpr bool operator==(CatalogueIndex, CatalogueIndex) = default;
    // Catalogue order, for sorted lists and maps.
    friend constexpr bool operator<(CatalogueIndex a, CatalogueIndex b) { return a.m_row < b.m_row; }

private:
    int m_row = 0;
};

inline size_t qHash(CatalogueIndex index, size_t seed = 0) noexcept
{
    return qHash(index.row(), seed);
}

// The indices from `first` up to, not including, `end`, in catalogue order.
inline auto catalogueRange(int first, int end)
{
    return std::views::iota(first, end) | std::views::transform([](int row) { return CatalogueIndex(row); });
}
