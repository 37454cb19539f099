#pragma once

#include <QStringList>

class QLineEdit;

// The width a line edit needs to show each of `texts` whole, with its frame, margins and text
// margins, in its own font and style: sizes that follow the font in use instead of fixed pixels.
int lineEditWidthFor(const QLineEdit& edit, const QStringList& texts);
