// Creating and filling the grid's editors.
#include "ui/DatasetItemDelegate.h"

#include "ui/DatasetTableModel.h"
#include "ui/FieldFormat.h"
#include "ui/LookupComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>

namespace docreg {

DatasetItemDelegate::DatasetItemDelegate(DatasetTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void DatasetItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    if (!CellTextCache::handles(cell)) {
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        return;
    }
    // The style's own steps for such a cell: the background, then the text in the colour of the cell's state.
    painter->save();
    painter->setClipRect(cell.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
    if (!cell.text.isEmpty()) {
        QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : cell.state & QStyle::State_Active   ? QPalette::Normal
                                                                           : QPalette::Inactive;
        bool selected = cell.state & QStyle::State_Selected;
        painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        texts_.draw(painter, cell, style);
    }
    painter->restore();
}

QWidget* DatasetItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    auto field = model_.fieldIndex(index.column());
    if (!field || !model_.active())
        return nullptr;
    const Dataset& data = *model_.dataset();
    const FieldDef& def = data.fieldDef(*field);
    if (def.isLookup) {
        auto* combo = new LookupComboBox(parent);
        combo->setChoices(LookupChoices(data, *field), def);
        // The editor factory is const, but a choice is committed through the delegate's own signal.
        auto* self = const_cast<DatasetItemDelegate*>(this);
        connect(combo, &QComboBox::activated, self, [self, combo] { Q_EMIT self->commitData(combo); });
        return combo;
    }
    // A line of its own: the default one widens with its text over the neighbouring columns.
    auto* line = new QLineEdit(parent);
    line->setFrame(line->style()->styleHint(QStyle::SH_ItemView_DrawDelegateFrame, &option, line));
    if (def.kind == FieldKind::Text && def.size > 0)
        line->setMaxLength(def.size);
    // The row is in edit from the first keystroke, so the navigator offers post and cancel at once.
    QPersistentModelIndex cell(index);
    auto* model = &model_;
    connect(line, &QLineEdit::textEdited, line, [model, cell] {
        if (cell.isValid() && model->dataset()->state() == DatasetState::Browse)
            model->beginEdit(cell);
    });
    return line;
}

bool DatasetItemDelegate::eventFilter(QObject* editor, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            Q_EMIT deleteRowRequested();
            return true;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // A click into the grid writes the editor as the grid's current cell moves; writing it here as well would
        // report a text that cannot be written twice.
        auto* widget = static_cast<QWidget*>(editor);
        QWidget* viewport = widget->parentWidget();
        if (viewport && QApplication::focusWidget() == viewport->parentWidget())
            return false;
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

QString DatasetItemDelegate::toolTipText(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QString rowTip = index.data(Qt::ToolTipRole).toString();
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    // The margin the style leaves on either side of an item's text as it elides it.
    int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &cell, widget) + 1;
    if (cell.text.isEmpty() || cell.fontMetrics.horizontalAdvance(cell.text) <= textArea.width() - 2 * margin)
        return rowTip;
    return rowTip.isEmpty() ? cell.text : cell.text + QLatin1Char('\n') + rowTip;
}

bool DatasetItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString text = toolTipText(option, index);
    if (text.isEmpty())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    return true;
}

void DatasetItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Only a decorated row has a background of its own, and a selected one beside it.
    if (option->backgroundBrush.style() == Qt::NoBrush)
        return;
    QVariant selected = index.data(DatasetTableModel::SelectedBackgroundRole);
    if (!selected.isValid())
        return;
    option->palette.setColor(QPalette::Highlight, selected.value<QColor>());
    option->palette.setColor(QPalette::HighlightedText, Qt::white);
}

void DatasetItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<LookupComboBox*>(editor)) {
        combo->selectKey(fromVariant(index.data(DatasetTableModel::LookupKeyRole)));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DatasetItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<LookupComboBox*>(editor)) {
        if (auto key = combo->selectedKey())
            model->setData(index, toVariant(*key), DatasetTableModel::LookupKeyRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace docreg
