#pragma once

#include "catalogue/CatalogueIndex.h"

#include <QList>
#include <QString>

// One letter group of the currency pick menu: its caption ("А...") and its currencies.
struct MenuGroup
{
    QString caption;
    QList<CatalogueIndex> indices;
    bool columnBreak = false; // the group opens the menu's second column
};

// The groups of every currency but the rouble by initial letter: the original rows in catalogue
// order, later rows placed by name within their letter. The 12th group begins the second column.
QList<MenuGroup> buildMenuGroups();
