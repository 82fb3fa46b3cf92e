// The document menu's items, and the double-click on a row indicator that opens the card too.
#include "ui/DocumentMenu.h"

#include "ui/CardListsForm.h"
#include "ui/DBGrid.h"
#include "ui/DuplicateWarning.h"
#include "ui/ErrorGuard.h"
#include "ui/NumberingForm.h"
#include "ui/RegistrationCard.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace docreg {

DocumentMenu::DocumentMenu(TDM& dm, QMainWindow* window, QAction* before,
                           std::function<const RegisterSide&()> activeSide,
                           std::vector<std::pair<DBGrid*, const RegisterSide*>> grids, std::function<DateTime()> today)
    : QObject(window), dm_(dm), window_(window), activeSide_(std::move(activeSide)), today_(std::move(today)) {
    menu = new QMenu(QStringLiteral("&Документ"), window);
    menu->setObjectName(QStringLiteral("DocumentMenu"));
    window->menuBar()->insertMenu(before, menu);
    cardAction = menu->addAction(QStringLiteral("&Карточка…"));
    cardAction->setObjectName(QStringLiteral("CardAction"));
    // Enter of the main keys and of the keypad alike.
    cardAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    connectHandler(cardAction, &QAction::triggered, this, &DocumentMenu::openCard);
    menu->addSeparator();
    cardListsAction = menu->addAction(QStringLiteral("&Справочники карточки…"));
    cardListsAction->setObjectName(QStringLiteral("CardListsAction"));
    connectHandler(cardListsAction, &QAction::triggered, this, &DocumentMenu::openCardLists);
    numberingAction = menu->addAction(QStringLiteral("&Нумерация…"));
    numberingAction->setObjectName(QStringLiteral("NumberingAction"));
    connectHandler(numberingAction, &QAction::triggered, this, &DocumentMenu::openNumbering);

    askBeforeSavingADuplicate(dm_, window);
    for (auto [grid, side] : grids) {
        connect(grid->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this, grid, side](int row) {
            guard([&] {
                // The double-click's first press has made the row current already, unless the grid could not leave
                // the row it was on; then the card shows that one.
                if (grid->model()->rowCount() > row && grid->currentIndex().row() != row)
                    grid->setCurrentIndex(grid->model()->index(row, std::max(grid->currentIndex().column(), 0)));
                openCardFor(*side);
            });
        });
    }
}

void DocumentMenu::openCardLists() {
    if (!cardLists)
        cardLists = new CardListsForm(dm_, window_);
    cardLists->exec();
}

void DocumentMenu::openNumbering() {
    if (!numbering)
        numbering = new NumberingForm(dm_, today_, window_);
    numbering->load();
    numbering->exec();
}

void DocumentMenu::openCard() {
    openCardFor(activeSide_());
}

void DocumentMenu::openCardFor(const RegisterSide& side) {
    if (!card)
        card = new RegistrationCard(dm_, window_);
    card->showFor(side);
}

} // namespace docreg
