// The marked words drawn through a text layout with a format per mark, over the style's own cell background.
#include "ui/MarkedWordsDelegate.h"

#include "workflow/SearchMarks.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace docreg {

// Draws a cell in two passes: the style paints it without its text, then a text layout draws the
// text with the query's words highlighted. marks supplies the ranges to paint, and without a query
// it returns none, so the text is drawn plain.
QList<QPair<int, int>> MarkedWordsDelegate::marks(const QString& text) const {
    QList<QPair<int, int>> out;
    if (!query_)
        return out;
    QByteArray utf8 = text.toUtf8();
    auto position = [&](size_t byte) {
        // Matches come as UTF-8 byte offsets, while the layout counts UTF-16 units. In "до акт"
        // bytes 5 to 11 become start 3 and length 3, as each Cyrillic letter takes two bytes but
        // one unit.
        return QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(byte)).size();
    };
    for (auto [begin, end] : matchedWords(std::string_view(utf8.constData(), utf8.size()), *query_)) {
        int start = position(begin);
        out.append({start, position(end) - start});
    }
    return out;
}

void MarkedWordsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    QString text = cell.text;
    cell.text.clear();
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);

    QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, cell.widget);
    int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    area.adjust(margin, 0, -margin, 0);
    QList<QTextLayout::FormatRange> formats;
    for (auto [start, length] : marks(text)) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setFontWeight(QFont::Bold);
        range.format.setBackground(QColor(255, 230, 128));
        // Set explicitly, or a mark in a selected row would take the highlighted-text colour
        // chosen below.
        range.format.setForeground(QColor(Qt::black));
        formats.append(range);
    }
    QTextLayout layout(text, cell.font);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that the text is not wrapped: only this one line is created, and the clip cuts
    // what passes the cell's edge.
    line.setLineWidth(1e6);
    layout.endLayout();
    painter->save();
    painter->setClipRect(area);
    painter->setPen(
        cell.palette.color(cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    layout.draw(painter, QPointF(area.left(), area.top() + (area.height() - line.height()) / 2));
    painter->restore();
}

} // namespace docreg
