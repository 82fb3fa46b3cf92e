// The drop-down editor of a lookup cell: the looked-up dataset's values, each standing for its key, narrowed as
// the user types.
#pragma once

#include "dataset/LookupChoices.h"
#include "db/Value.h"

#include <QComboBox>

#include <optional>

namespace docreg {

class LookupListModel;
struct FieldDef;

/// The list is read as it is shown (LookupListModel), and nothing here looks at every choice: the size hint,
/// the list's item sizes, typing and Enter are kept from the combo box's own scans over all items, so a list of
/// a million opens as quickly as one of ten. Typing narrows the list to the matching choices and opens it, the
/// first match current, or closes it when nothing matches; Enter takes the current choice, and so does Tab, which
/// goes on to the next cell with the list open or closed.
class LookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LookupComboBox(QWidget* parent = nullptr);

    /// Shows `choices`, each formatted as `shownDef` says; none is selected.
    void setChoices(LookupChoices choices, const FieldDef& shownDef);
    /// Selects the choice with that key; none when no choice has it. Typing then replaces its text.
    void selectKey(const Value& key);
    /// The key of the selected choice; nothing when none is selected.
    std::optional<Value> selectedKey() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    /// Typing while the list is open goes on in the line, not into the list's own search over every item.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextEdited(const QString& text);

    LookupListModel* choices_ = nullptr;
};

} // namespace docreg
