#pragma once

#include <QList>
#include <QString>

// One letter group of the currency pick menu: its caption ("А...") and its currencies.
struct MenuGroup
{
    QString caption;
    QList<int> indices;
    bool columnBreak = false; // the group opens the menu's second column
};

// The groups of currencies 1..122 by initial letter, in catalogue order. The 12th group begins
// the second column.
QList<MenuGroup> buildMenuGroups();
