#include "catalogue/MenuGroups.h"

#include "catalogue/Catalogue.h"

#include <algorithm>

namespace {

constexpr int secondColumnGroup = 12;
// Rows up to this index stand in the order of the menu; later ones are placed by name.
constexpr int lastOriginalIndex = 122;

QChar initialOf(CatalogueIndex index)
{
    return valutaName(index).at(0);
}

// Puts a later row into the group of its initial letter, after every name that does not sort
// after its own, so that an older form of the same currency stands first.
void placeByName(QList<MenuGroup>& groups, CatalogueIndex index)
{
    const QString name = valutaName(index);
    const QChar initial = name.at(0);
    auto group = std::find_if(groups.begin(), groups.end(),
                              [initial](const MenuGroup& g) { return g.caption.at(0) >= initial; });
    if (group == groups.end() || group->caption.at(0) != initial) {
        MenuGroup added;
        added.caption = QString(initial) + QStringLiteral("...");
        group = groups.insert(group, added);
    }
    auto place = std::find_if(group->indices.begin(), group->indices.end(),
                              [&name](CatalogueIndex other) { return valutaName(other) > name; });
    group->indices.insert(place, index);
}

} // namespace

QList<MenuGroup> buildMenuGroups()
{
    QList<MenuGroup> groups;
    for (const CatalogueIndex index : catalogueRange(1, lastOriginalIndex + 1)) {
        const QChar initial = initialOf(index);
        if (groups.isEmpty() || groups.last().caption.at(0) != initial) {
            MenuGroup group;
            group.caption = QString(initial) + QStringLiteral("...");
            groups.append(group);
        }
        groups.last().indices.append(index);
    }
    for (const CatalogueIndex index : catalogueRange(lastOriginalIndex + 1, valutaCount()))
        placeByName(groups, index);
    for (qsizetype i = 0; i < groups.size(); ++i)
        groups[i].columnBreak = i + 1 == secondColumnGroup;
    return groups;
}
