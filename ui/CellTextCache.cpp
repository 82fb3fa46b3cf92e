// Laying a cell's text out as the style does, once, and drawing it from then on.
#include "ui/CellTextCache.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLayout>

namespace docreg {

// Draws one-line cell texts from kept layouts instead of shaping them at each paint. A caller asks
// handles first and leaves refused cells to the style; draw then looks the text up and calls
// layOut on a miss. Line separators are refused because Qt's delegate turns newlines into them,
// which means several lines.
bool CellTextCache::handles(const QStyleOptionViewItem& cell) {
    constexpr auto kOthers =
        QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    return !(cell.features & kOthers) && !(cell.state & (QStyle::State_Editing | QStyle::State_HasFocus)) &&
           cell.direction == Qt::LeftToRight && cell.textElideMode == Qt::ElideRight &&
           !cell.text.contains(QChar::LineSeparator);
}

void CellTextCache::draw(QPainter* painter, const QStyleOptionViewItem& cell, const QStyle* style) {
    // Font and style are not in the key, so a change of either has to empty the cache, or texts
    // would be drawn with old measures.
    if (cell.font != font_ || style != style_) {
        laid_.clear();
        font_ = cell.font;
        style_ = style;
    }
    Laid* laid = laid_.object(Key{cell.text, cell.rect.size(), static_cast<int>(cell.displayAlignment)});
    if (!laid)
        laid = layOut(cell, style);
    painter->setFont(cell.font);
    // The offset is relative to the cell, so a scrolled cell reuses its layout: a cell at (100,
    // 40) with offset (3, 4) draws at (103, 44).
    painter->drawStaticText(QPointF(cell.rect.topLeft()) + laid->offset, laid->text);
}

// The cache owns the returned layout and may drop it at a later insert, so it is to be used at
// once and not kept.
CellTextCache::Laid* CellTextCache::layOut(const QStyleOptionViewItem& cell, const QStyle* style) {
    // The text area and its margins, the line's vertical place and the eliding, as the style works them out for a
    // single line of text.
    QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    // The margin comes off both sides: with a margin of 3, an area 100 wide leaves 94 for the
    // text.
    area.adjust(margin, 0, -margin, 0);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(cell.direction);
    option.setAlignment(QStyle::visualAlignment(cell.direction, cell.displayAlignment));

    QTextLayout layout(cell.text, cell.font);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line is enough: manual wrapping does not break at the width, so its natural width is
    // that of the whole text and tells whether to elide.
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    QRect lineArea = QStyle::alignedRect(Qt::LayoutDirectionAuto, cell.displayAlignment,
                                         layout.boundingRect().size().toSize(), area);
    QString shown = line.naturalTextWidth() > area.width()
                        ? QFontMetrics(cell.font).elidedText(cell.text, cell.textElideMode, area.width())
                        : cell.text;

    auto* laid = new Laid;
    laid->text.setTextFormat(Qt::PlainText);
    laid->text.setTextOption(option);
    laid->text.setTextWidth(area.width());
    laid->text.setText(shown);
    laid->text.prepare(QTransform(), cell.font);
    // The x comes from the area, not from lineArea, because the text option already aligns the
    // text within its width; lineArea's x would shift right-aligned text twice.
    laid->offset = QPointF(area.x(), lineArea.top()) - QPointF(cell.rect.topLeft());
    Key key{cell.text, cell.rect.size(), static_cast<int>(cell.displayAlignment)};
    // Each entry has the default cost of 1, so the cache's limit counts texts, and the least
    // recently used go first.
    laid_.insert(key, laid);
    return laid;
}

} // namespace docreg
