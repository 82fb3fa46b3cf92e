// The date dialog SelectDateForm: asks for the date of a new assignment.
#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

namespace docreg {

/// The caller presets DateTimePicker1's date, shows the dialog modally (exec), then reads Accepted and the date.
class TSelectDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDateForm(QWidget* parent = nullptr);

    void Button1Click(); ///< "OK": Accepted true, close
    void Button2Click(); ///< "Отмена": Accepted false, close
    /// Closing by the title bar, Alt+F4 or Escape counts as "Отмена", so the caller never acts on the answer
    /// of an earlier showing.
    void reject() override;

    bool Accepted = false;

    QLabel* Label1;
    QDateEdit* DateTimePicker1;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;
};

/// The date dialog of the running program; set by the start-up sequence.
extern TSelectDateForm* SelectDateForm;

} // namespace docreg
