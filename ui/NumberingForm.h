// The numbering rules window: each register's template, yearly restart and next number, checked as they are typed.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace docreg {

class TDM;
struct DateTime;

/// Modal. Shows the rules the database holds when opened; a template that cannot number is said so under its box at
/// each keystroke, and saving is refused until it is corrected. "Сохранить" writes both rules; the next document of
/// each register is numbered by them.
class NumberingForm : public QDialog {
    Q_OBJECT
public:
    /// `today` gives the year whose next number the window shows and sets.
    NumberingForm(TDM& dm, std::function<DateTime()> today, QWidget* parent = nullptr);

    /// Reads the rules from the database into the boxes.
    void load();
    /// Writes both rules; an error (a template refused) goes to the error box and leaves the window open.
    void save();

    struct RuleBoxes {
        QLineEdit* templateBox;
        QCheckBox* yearlyBox;
        QSpinBox* nextBox;
        QLabel* verdict; ///< what is wrong with the template, or the index the next document gets
    };
    /// Incoming, then outgoing.
    RuleBoxes rules[2];
    QDialogButtonBox* buttons;
    QPushButton* saveButton;

private:
    void check();

    TDM& dm_;
    std::function<DateTime()> today_;
};

} // namespace docreg
