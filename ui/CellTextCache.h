// The laid-out texts of a grid's cells, kept between paints: the style shapes, measures and elides a cell's text
// anew at every paint, three times over, and a repaint after a save shows mostly the texts it showed before.
#pragma once

#include <QCache>
#include <QFont>
#include <QPointF>
#include <QSize>
#include <QStaticText>
#include <QString>

class QPainter;
class QStyle;
class QStyleOptionViewItem;

namespace docreg {

class CellTextCache {
public:
    /// Whether `cell` is one whose text draw() draws as the style would: one line of text, left to right, elided on
    /// the right, in a cell without check box, icon, editor or focus frame. The style paints the others itself.
    static bool handles(const QStyleOptionViewItem& cell);

    /// Draws the cell's text as the style draws it (its text area, margins, alignment and eliding) in the painter's
    /// pen, laid out once for each text, cell size and alignment.
    void draw(QPainter* painter, const QStyleOptionViewItem& cell, const QStyle* style);

private:
    struct Key {
        QString text;
        QSize size;
        int alignment;
        bool operator==(const Key& other) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.alignment);
        }
    };
    struct Laid {
        QStaticText text;
        QPointF offset; ///< where the text starts, from the cell's top left corner
    };
    Laid* layOut(const QStyleOptionViewItem& cell, const QStyle* style);

    /// Some fifteen screens of a register grid's cells, so that the screens the clerk comes back to stay laid out.
    QCache<Key, Laid> laid_{4096};
    QFont font_;
    const QStyle* style_ = nullptr;
};

} // namespace docreg
