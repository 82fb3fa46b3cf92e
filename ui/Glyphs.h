// The small pictures of the navigator buttons and of the grids' row indicator, drawn rather than loaded.
#pragma once

#include <QIcon>

namespace docreg {

enum class Glyph {
    First,
    Prior,
    Next,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel,
    Refresh,
    CurrentRow,   ///< the row indicator of the current row while browsing
    EditingRow,   ///< ... while the row is being edited
    InsertingRow, ///< ... while the row is a new one
};

/// The glyph as an icon; its disabled form is the style's greyed version.
QIcon glyphIcon(Glyph glyph);

} // namespace docreg
