// The card's tab "История": the document's changes as the database recorded them, newest first, in the user's words.
#pragma once

#include "ui/CardTab.h"

class QTableWidget;

namespace docreg {

class TDM;

/// Reads the history each time it is shown and whenever the card moves to another document while it is; hidden, it
/// reads nothing.
class DocumentHistoryView : public CardTab {
    Q_OBJECT
public:
    explicit DocumentHistoryView(TDM& dm, QWidget* parent = nullptr);

    QString title() const override;
    void showDocument(const std::string& table, std::optional<int64_t> number) override;

    /// Columns: when, who, what changed.
    QTableWidget* changes;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readHistory();

    TDM& dm_;
    std::string table_;
    std::optional<int64_t> number_;
};

} // namespace docreg
