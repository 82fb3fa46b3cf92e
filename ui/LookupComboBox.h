// The drop-down editor of a lookup cell: the reference dataset's names, each standing for its key.
#pragma once

#include "db/Value.h"

#include <QComboBox>
#include <QStringList>

#include <optional>
#include <vector>

namespace docreg {

/// Filled in one go through a string list model, so a long reference list opens quickly.
class LookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget* parent = nullptr);

    /// `names[i]` is shown for `keys[i]`.
    void setChoices(std::vector<Value> keys, const QStringList& names);
    /// Selects the choice with that key; none when no choice has it.
    void selectKey(const Value& key);
    /// The key of the selected choice; nothing when none is selected.
    std::optional<Value> selectedKey() const;

private:
    std::vector<Value> keys_;
};

} // namespace docreg
