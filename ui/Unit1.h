// The main window Form1: a tab per register, each with its documents grid, navigator, search, filter, the
// current document's subject and content, and its executors.
#pragma once

#include <QMainWindow>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace docreg {

class Clock;
class ControlDateColours;
class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
class DocumentMenu;
class ReportsMenu;
class TDM;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    /// Its controls show `dm`'s datasets, and its actions act on them; `dm` must outlive the window.
    explicit TForm1(TDM& dm, QWidget* parent = nullptr);

    // Handlers, each connected to its control and run inside the error guard.
    void Button1Click();   ///< ">>" on "Входящие": remove the assignment
    void Button2Click();   ///< "<<" on "Входящие": add an assignment
    void Button3Click();   ///< ">>" on "Исходящие"
    void Button4Click();   ///< "<<" on "Исходящие"
    void Button5Click();   ///< "Поиск" on "Входящие": find a document by number
    void Button6Click();   ///< "Поиск" on "Исходящие"
    void CheckBox1Click(); ///< "Только невыполненные" on "Исходящие"
    void CheckBox2Click(); ///< "Только невыполненные" on "Входящие"
    void Naam2Click();     ///< "Выполнено": mark the assignment done
    void N1Click();        ///< "Выход": close the window, which ends the program
    void N3Click();        ///< "Справочники": the reference lists window

    QAction* N3;
    QAction* N1;
    QMenu* PopupMenu1;
    QAction* Naam2;
    QTabWidget* PageControl1;
    /// Colours both registers' rows by their control dates.
    ControlDateColours* controlDateColours;
    /// "Отчёты", between "Справочники" and "Выход".
    ReportsMenu* reportsMenu;
    /// "Документ", after "Отчёты": the registration card.
    DocumentMenu* documentMenu;

    /// Where the window reads "today", for the colours and the reports: the computer's clock unless a test sets
    /// another, which must outlive the window.
    void setClock(const Clock& clock);

    // "Входящие"
    QWidget* TabSheet1;
    DBGrid* DBGrid1;
    DBNavigator* DBNavigator1;
    QLabel* Label5;
    QLineEdit* Edit1;
    QPushButton* Button5;
    QLabel* Label6;
    QCheckBox* CheckBox2;
    QGroupBox* GroupBox1;
    QLabel* Label3;
    DBEdit* DBEdit2;
    QLabel* Label4;
    DBMemo* DBMemo2;
    QGroupBox* GroupBox2;
    DBGrid* DBGrid3;
    QPushButton* Button2;
    QPushButton* Button1;
    DBGrid* DBGrid2;

    // "Исходящие"
    QWidget* TabSheet2;
    DBGrid* DBGrid4;
    DBNavigator* DBNavigator2;
    QLabel* Label7;
    QLineEdit* Edit2;
    QPushButton* Button6;
    QLabel* Label8;
    QCheckBox* CheckBox1;
    QGroupBox* GroupBox3;
    QLabel* Label1;
    DBEdit* DBEdit1;
    QLabel* Label2;
    DBMemo* DBMemo1;
    QGroupBox* GroupBox4;
    DBGrid* DBGrid6;
    QPushButton* Button4;
    QPushButton* Button3;
    DBGrid* DBGrid5;

private:
    void connectHandlers();

    TDM& dm_;
    const Clock* clock_;
    /// Recomputes the done flag of the current document of the incoming (true) or outgoing (false) register.
    void RecalcIsDo(bool Incoming);
};

/// The main window of the running program; set by the start-up sequence.
extern TForm1* Form1;

} // namespace docreg
