// The row header's size.
#include "ui/RowIndicatorHeader.h"

namespace docreg {

RowIndicatorHeader::RowIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    // As the header a table view makes for itself.
    setSectionsClickable(true);
    setHighlightSections(true);
    setSectionResizeMode(QHeaderView::Fixed);
}

QSize RowIndicatorHeader::sizeHint() const {
    return {minimumWidth(), defaultSectionSize()};
}

} // namespace docreg
