// The reference lists window SpravForm: medium types, document types, senders, places of originals, executors.
#pragma once

#include <QDialog>

class QPushButton;
class QTabWidget;

namespace docreg {

class DBGrid;
class DBNavigator;
class TDM;

/// Shown modally from the main menu, hidden between uses; each showing opens on the tab last active. Its grids
/// share the data module's reference datasets with the main window, so what is entered here shows there at once.
class TSpravForm : public QDialog {
    Q_OBJECT
public:
    /// Its grids show `dm`'s reference lists; `dm` must outlive the window.
    explicit TSpravForm(TDM& dm, QWidget* parent = nullptr);

    void Button1Click(); ///< "Выход": close the window

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    QWidget* TabSheet5;
    DBGrid* DBGrid1;
    DBGrid* DBGrid2;
    DBGrid* DBGrid3;
    DBGrid* DBGrid4;
    DBGrid* DBGrid5;
    DBNavigator* DBNavigator1;
    DBNavigator* DBNavigator2;
    DBNavigator* DBNavigator3;
    DBNavigator* DBNavigator4;
    DBNavigator* DBNavigator5;
    QPushButton* Button1;
};

/// The reference lists window of the running program; set by the start-up sequence.
extern TSpravForm* SpravForm;

} // namespace docreg
