// The font every window of the program is laid out for.
#pragma once

#include <QFont>

namespace docreg {

/// "MS Sans Serif", 8 point. Linux has no such font, so it is substituted by Liberation Sans, which has the
/// metrics of the Windows sans serif: with a wider fallback the fixed-size captions would clip.
QFont formFont();

} // namespace docreg
