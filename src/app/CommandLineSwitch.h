#pragma once

#include <QStringList>

// The command-line switch test: the switch X is present when an argument is "/" followed by
// exactly X, letter case ignored. `arguments` are those after the program path.
bool FindCmdLineSwitch(const QStringList& arguments, const QString& letter);
