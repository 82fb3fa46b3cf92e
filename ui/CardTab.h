// A tab of the registration card after "Реквизиты": the base another module derives from to show what it keeps of
// the card's document.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace docreg {

class TDM;

/// The card owns its tabs. It calls showDocument when it is shown and whenever the document it shows changes: the
/// clerk moved to another row, switched register, or a new document got its number on saving. A tab reads what it
/// needs itself (through `dm`, given to its maker) and must not throw out of showDocument; errors it meets go to
/// the error box (ui/ErrorGuard.h).
class CardTab : public QWidget {
    Q_OBJECT
public:
    explicit CardTab(QWidget* parent = nullptr) : QWidget(parent) {}

    /// The tab's caption, with an "&" before its mnemonic if it has one.
    virtual QString title() const = 0;
    /// The card now shows document `number` of register `table` ("vhod" or "vihod"); no number while the register
    /// is empty or the document is new and not yet saved.
    virtual void showDocument(const std::string& table, std::optional<int64_t> number) = 0;
};

/// Makes one tab for a card over `dm`, which outlives the tab.
using CardTabMaker = std::function<CardTab*(TDM& dm)>;

/// The makers of the tabs every card has after "Реквизиты", in their order (ui/CardTab.cpp: a line per tab).
std::vector<CardTabMaker> cardTabMakers();

} // namespace docreg
