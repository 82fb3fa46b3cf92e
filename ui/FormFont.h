// The font every window of the program is laid out for.
#pragma once

#include <QFont>

namespace docreg {

/// Liberation Sans Narrow (the metrics of Arial Narrow) at 11 pixels, the size the windows' original 8-point
/// font had at 96 dots per inch. Given in pixels, so the text keeps its size against the fixed pixel layout on
/// any screen and at any scale; narrow, so the fixed column widths hold a whole date, a whole title and the
/// usual reference names.
QFont formFont();

} // namespace docreg
