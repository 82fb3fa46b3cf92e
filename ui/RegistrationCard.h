// The registration card: every field of the current document of either register, as a form, with room for the tabs
// of other modules.
#pragma once

#include "ui/CardTab.h"
#include "ui/DataLink.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace docreg {

class DBNavigator;
class RegisterSide;
class TDM;

/// A window of its own over the data module's register datasets, the very ones the main window's grids show: what is
/// typed here is typed into the grid's row, and saved as there (by moving to another row, or the navigator's post;
/// another desk's change to the row is refused and refreshed as there). Escape cancels the edit, or closes the card
/// when nothing is edited. It follows the register's current row, wherever that moves.
class RegistrationCard : public QWidget {
    Q_OBJECT
public:
    /// The card over `dm`, which outlives it, with "Реквизиты" and the tabs of cardTabMakers().
    explicit RegistrationCard(TDM& dm, QWidget* parent = nullptr);
    ~RegistrationCard() override;

    /// Shows the card, raised and active, for the current document of `side`'s register.
    void showFor(const RegisterSide& side);
    /// Adds `tab` after the others; the card owns it and tells it the document shown from now on.
    void addTab(CardTab* tab);

    /// The register shown: "vhod" or "vihod".
    const std::string& table() const { return table_; }
    /// The document shown: no number while the register is empty or a new document is not yet saved.
    std::optional<int64_t> documentNumber() const;

    QTabWidget* tabs;
    /// "Реквизиты": a form of each register, the one of the register shown current.
    QStackedWidget* requisites;
    DBNavigator* navigator;
    QPushButton* closeButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Tells the tabs the document shown when it is another than they were last told.
    void tellTabs();

    TDM& dm_;
    std::string table_ = "vhod";
    std::vector<CardTab*> cardTabs_;
    /// What the tabs were last told.
    std::optional<std::pair<std::string, std::optional<int64_t>>> told_;
    /// The two registers' data sources, to follow their current rows.
    std::array<DataLink, 2> registers_;
    bool tellingQueued_ = false;
};

} // namespace docreg
