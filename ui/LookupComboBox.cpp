// The lookup drop-down's choices and selection.
#include "ui/LookupComboBox.h"

#include <QListView>
#include <QStringListModel>

#include <algorithm>

namespace docreg {

LookupComboBox::LookupComboBox(QWidget* parent) : QComboBox(parent) {
    auto* list = new QListView(this);
    list->setUniformItemSizes(true);
    setView(list);
    setModel(new QStringListModel(this));
}

void LookupComboBox::setChoices(std::vector<Value> keys, const QStringList& names) {
    keys_ = std::move(keys);
    static_cast<QStringListModel*>(model())->setStringList(names);
    setCurrentIndex(-1);
}

void LookupComboBox::selectKey(const Value& key) {
    auto found = std::find(keys_.begin(), keys_.end(), key);
    setCurrentIndex(found == keys_.end() || key.isNull() ? -1 : static_cast<int>(found - keys_.begin()));
}

std::optional<Value> LookupComboBox::selectedKey() const {
    int index = currentIndex();
    if (index < 0 || index >= static_cast<int>(keys_.size()))
        return std::nullopt;
    return keys_[index];
}

} // namespace docreg
