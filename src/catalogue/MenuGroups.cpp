#include "MenuGroups.h"

#include "Catalogue.h"

namespace {
constexpr int secondColumnGroup = 12;
}

QList<MenuGroup> buildMenuGroups()
{
    QList<MenuGroup> groups;
    for (int index = 1; index < ValutaCount; ++index) {
        const QString name = valutaName(index);
        const QChar initial = name.at(0);
        if (groups.isEmpty() || groups.last().caption.at(0) != initial) {
            MenuGroup group;
            group.caption = QString(initial) + QStringLiteral("...");
            group.columnBreak = groups.size() + 1 == secondColumnGroup;
            groups.append(group);
        }
        groups.last().indices.append(index);
    }
    return groups;
}
