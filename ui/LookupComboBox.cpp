// The lookup drop-down's choices, typing and selection.
#include "ui/LookupComboBox.h"

#include "dataset/FieldDef.h"
#include "ui/ChoiceListView.h"
#include "ui/LookupListModel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace docreg {

LookupComboBox::LookupComboBox(QWidget* parent) : QComboBox(parent) {
    // Qt's list and table views keep an entry per row, made when the list first shows; this one does not.
    auto* list = new ChoiceListView(this);
    setView(list);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // What the combo box would otherwise work out over every item: its width from the longest, completions.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setCompleter(nullptr);
    // Enter and leaving the box would look the typed text up among all items; the choice is made here instead.
    disconnect(lineEdit(), &QLineEdit::returnPressed, this, nullptr);
    disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &LookupComboBox::onTextEdited);
    // A choice taken shows selected, as one the editor opened on does, so that what is typed next replaces it:
    // otherwise only a choice that changed the cell is selected again (through the cell's new value), and typing
    // after one that did not would go on after its name and find nothing.
    connect(this, &QComboBox::activated, lineEdit(), &QLineEdit::selectAll);
    list->installEventFilter(this);
}

bool LookupComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view() || event->type() != QEvent::KeyPress)
        return QComboBox::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab takes the offered choice, or with none leaves the value as it was, and goes on to the next cell as
    // from the closed box.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        hidePopup();
        QCoreApplication::sendEvent(this, event);
        return true;
    }
    bool typing = key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Left ||
                  key->key() == Qt::Key_Right ||
                  (!key->text().isEmpty() && key->text().at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier));
    if (!typing)
        return QComboBox::eventFilter(watched, event);
    QCoreApplication::sendEvent(lineEdit(), event);
    return true;
}

void LookupComboBox::setChoices(LookupChoices choices, const FieldDef& shownDef) {
    auto* model = new LookupListModel(std::move(choices), shownDef, this);
    // The combo box deletes the model it had, which is its child.
    setModel(model);
    choices_ = model;
    // Every item is as the first: the list learns the rows' height from it alone.
    if (model->rowCount() > 0) {
        QSize item = view()->sizeHintForIndex(model->index(0, 0));
        model->setItemSize(item);
        static_cast<ChoiceListView*>(view())->setRowHeight(item.height());
    }
    setCurrentIndex(-1);
}

void LookupComboBox::selectKey(const Value& key) {
    std::optional<int> found = choices_ ? choices_->choices().find(key) : std::nullopt;
    setCurrentIndex(found ? *found : -1);
    // What the user types then replaces it, as in a text cell.
    lineEdit()->selectAll();
}

std::optional<Value> LookupComboBox::selectedKey() const {
    int index = currentIndex();
    if (!choices_ || index < 0 || index >= choices_->rowCount())
        return std::nullopt;
    return choices_->choices().key(index);
}

void LookupComboBox::onTextEdited(const QString& text) {
    if (!choices_)
        return;
    // The model's reset empties the line and picks a choice; the typed text comes back over it.
    int cursor = lineEdit()->cursorPosition();
    choices_->narrow(text);
    setCurrentIndex(choices_->rowCount() > 0 ? 0 : -1);
    lineEdit()->setText(text);
    lineEdit()->setCursorPosition(cursor);
    // An empty list would only stand between the clerk and the next cell.
    if (choices_->rowCount() > 0)
        showPopup();
    else
        hidePopup();
}

void LookupComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The current choice is the one taken; the line shows it.
        if (currentIndex() >= 0) {
            lineEdit()->setText(itemText(currentIndex()));
            Q_EMIT activated(currentIndex());
        }
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

} // namespace docreg
