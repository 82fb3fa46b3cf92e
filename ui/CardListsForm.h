// The reference lists of the registration card: the access marks and the nomenclature of cases.
#pragma once

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace docreg {

class DBGrid;
class DBNavigator;
class TDM;

/// Works as the reference lists window does: a grid and a navigator for each list over the data module's dataset, so
/// that an entry added here is offered on the card at once, and one in use is not deleted (the error box says by how
/// many documents).
class CardListsForm : public QDialog {
    Q_OBJECT
public:
    explicit CardListsForm(TDM& dm, QWidget* parent = nullptr);

    QTabWidget* pages;
    DBGrid* accessMarks;
    DBNavigator* accessMarksNavigator;
    DBGrid* nomenclature;
    DBNavigator* nomenclatureNavigator;
    QPushButton* closeButton;
};

} // namespace docreg
