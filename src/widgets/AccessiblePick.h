#pragma once

class QComboBox;

// Makes `combo` take a pick made through the accessibility interface as the user's pick.
//
// Screen readers and voice control pick an item of a drop-down list with the item's toggle
// action, which only selects it in the list's view; the combo box itself follows clicks and keys
// there, not the selection. Here such a selection sets the current item, closes the list and
// signals `activated`, as a mouse pick does, with the focus on the combo box.
void acceptAccessiblePicks(QComboBox& combo);
