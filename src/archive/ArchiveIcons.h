#pragma once

#include <QIcon>

// The pictures of the archive page's tool buttons, drawn at run time.
namespace ArchiveIcons {

QIcon copy();
QIcon selectAll();
QIcon edit();
QIcon remove();
QIcon save();

} // namespace ArchiveIcons
