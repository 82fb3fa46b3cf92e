// Draws a cell's text with the words a text search asked for marked: bold on a highlight, the rest as any cell.
#pragma once

#include "workflow/SearchQuery.h"

#include <QStyledItemDelegate>

#include <optional>

namespace docreg {

class MarkedWordsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    /// The query whose words are marked from now on; nothing marks none.
    void setQuery(std::optional<SearchQuery> query) { query_ = std::move(query); }
    /// The UTF-16 ranges of `text` the query marks, as [start, length).
    QList<QPair<int, int>> marks(const QString& text) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::optional<SearchQuery> query_;
};

} // namespace docreg
