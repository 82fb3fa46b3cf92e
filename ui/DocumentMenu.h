// The main window's menu "Документ": the registration card of the current document.
#pragma once

#include "workflow/RegisterSide.h"

#include <QObject>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;

namespace docreg {

class CardListsForm;
class DBGrid;
class NumberingForm;
class RegistrationCard;
class TDM;

class DocumentMenu : public QObject {
    Q_OBJECT
public:
    /// Puts the menu into `window`'s menu bar before `before`; `dm` must outlive the menu. `activeSide` gives the
    /// register of the active tab; a double-click on the row indicator of one of `grids` opens the card of that row
    /// of the grid's register.
    DocumentMenu(TDM& dm, QMainWindow* window, QAction* before, std::function<const RegisterSide&()> activeSide,
                 std::vector<std::pair<DBGrid*, const RegisterSide*>> grids, std::function<DateTime()> today);

    /// "Карточка…" (Ctrl+Enter): the card of the current document of the active tab's register.
    void openCard();
    /// The card of the current document of `side`'s register.
    void openCardFor(const RegisterSide& side);
    /// "Справочники карточки…": the access marks and the nomenclature of cases, modal.
    void openCardLists();
    /// "Нумерация…": the registers' numbering rules, modal, read afresh.
    void openNumbering();

    QMenu* menu;
    QAction* cardAction;
    QAction* cardListsAction;
    QAction* numberingAction;
    NumberingForm* numbering = nullptr;
    /// Made when first opened, then kept, so that it opens on the list last shown.
    CardListsForm* cardLists = nullptr;
    /// Made when first opened, then kept, so that it keeps its place and size.
    RegistrationCard* card = nullptr;

private:
    TDM& dm_;
    QMainWindow* window_;
    std::function<const RegisterSide&()> activeSide_;
    std::function<DateTime()> today_;
};

} // namespace docreg
