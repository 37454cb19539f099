#pragma once

#include <QIcon>

// The pictures of a board row's buttons, drawn at run time so they stay sharp at any scale.
namespace BoardIcons {

QIcon archive();
QIcon chart();
QIcon close();
QIcon up();
QIcon down();

} // namespace BoardIcons
