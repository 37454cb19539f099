#pragma once

#include <QHashFunctions>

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

// The indices from `first` up to, not including, `end`, in catalogue order, for range-for loops.
// A small range of its own: clang 14 cannot compile the standard library's views of GCC 12.
class CatalogueRange
{
public:
    class Iterator
    {
    public:
        constexpr explicit Iterator(int row) : m_row(row) {}
        constexpr CatalogueIndex operator*() const { return CatalogueIndex(m_row); }
        constexpr Iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        friend constexpr bool operator==(Iterator, Iterator) = default;

    private:
        int m_row;
    };

    constexpr CatalogueRange(int first, int end) : m_first(first), m_end(end < first ? first : end) {}
    constexpr Iterator begin() const { return Iterator(m_first); }
    constexpr Iterator end() const { return Iterator(m_end); }

private:
    int m_first;
    int m_end;
};

inline constexpr CatalogueRange catalogueRange(int first, int end)
{
    return CatalogueRange(first, end);
}
