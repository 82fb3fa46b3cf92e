// The main window's controls, their places and bindings, and its handlers.
#include "ui/Unit1.h"

#include "store/Unit3.h"
#include "ui/ControlDateColours.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBMemo.h"
#include "ui/DBNavigator.h"
#include "ui/DialogDateSource.h"
#include "ui/DocumentMenu.h"
#include "ui/ErrorGuard.h"
#include "ui/FileTextReader.h"
#include "ui/FormFont.h"
#include "ui/FormLayout.h"
#include "ui/RegisterFiles.h"
#include "ui/ReportsMenu.h"
#include "ui/SchemaColumn.h"
#include "ui/SearchMenu.h"
#include "ui/Unit2.h"
#include "workflow/Assignments.h"
#include "workflow/Clock.h"
#include "workflow/CompletionFlag.h"
#include "workflow/RegisterFilter.h"
#include "workflow/RegisterSearch.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>

namespace docreg {

// Builds the main window and passes its events on. One function lays out both register tabs from
// two sets of names and bindings, and the controls it returns are copied into the form's members,
// which the handlers then use. The menus and helpers are made after the tabs, since several of
// them take the grids or ask which tab is open. The handlers hand the data module and a register
// side to the workflow functions; those that change assignments also hand over a callback that
// runs RecalcIsDo for the same side.
TForm1* Form1 = nullptr;

namespace {

// The controls stand at fixed pixel positions and do not stretch, so the tab control keeps this
// size. The furthest reach to 2 + 1063 = 1065 across and 472 + 273 = 745 down, which leaves room
// for the tab bar and frame.
const QSize kClientSize(1078, 778);

/// New assignments take their date from SelectDateForm.
DialogDateSource dialogDates;

/// The register side of a tab of PageControl1: the first tab ("Входящие") is incoming, any other outgoing.
const RegisterSide& sideOfTab(int tabIndex) {
    // Holds as long as the constructor adds the incoming tab before the outgoing one.
    return RegisterSide::of(tabIndex == 0);
}

/// The names and bindings that differ between the two register tabs; the layout is the same.
struct RegisterTabDesign {
    // Becomes the page's object name; the names after it go to the placing helpers together with
    // their controls.
    const char* sheet;
    QString caption;
    const char* grid;
    const char* navigator;
    const char* numberLabel;
    const char* numberBox;
    const char* searchButton;
    const char* filterLabel;
    const char* filterBox;
    const char* detailGroup;
    const char* subjectLabel;
    const char* subjectBox;
    const char* contentLabel;
    const char* contentBox;
    const char* executorsGroup;
    const char* assignmentGrid;
    const char* addButton;
    const char* removeButton;
    const char* executorList;
    // Looked up in the data module by name while the tab is built. The register's source feeds the
    // grid, the navigator and the two edit boxes, the assignments' source the smaller grid.
    const char* registerSource;
    const char* assignmentSource;
    /// The tables the two grids show, whose captions title their columns.
    std::string_view registerTable;
    std::string_view assignmentTable;
    /// The documents grid's last column, where the registers differ: the document answered or answering.
    std::string relatedField;
    int relatedWidth;
};

// The controls of one built tab, on their way to the form's members. The struct owns nothing: the
// widgets belong to the sheet and its group boxes and live on after it is gone.
struct RegisterTab {
    QWidget* sheet;
    DBGrid* grid;
    DBNavigator* navigator;
    QLabel* numberLabel;
    QLineEdit* numberBox;
    QPushButton* searchButton;
    QLabel* filterLabel;
    QCheckBox* filterBox;
    QGroupBox* detailGroup;
    QLabel* subjectLabel;
    DBEdit* subjectBox;
    QLabel* contentLabel;
    DBMemo* contentBox;
    QGroupBox* executorsGroup;
    DBGrid* assignmentGrid;
    QPushButton* addButton;
    QPushButton* removeButton;
    DBGrid* executorList;
};

// Both registers get the same columns but for the last, which the design names. Columns given
// without a width, such as number and Place, take the field's default.
std::vector<GridColumn> documentColumns(const RegisterTabDesign& design) {
    std::string_view table = design.registerTable;
    GridColumn number = schemaColumn(table, "number");
    // Set separately because schemaColumn takes no tooltip field; reg_index has no column of its
    // own in this grid.
    number.toolTipField = "reg_index";
    return {
        number,
        schemaColumn(table, "date_control", 80),
        schemaColumn(table, "date_priem", 80),
        schemaColumn(table, "tema", 200),
        schemaColumn(table, "TypeNosit", 90),
        schemaColumn(table, "TypeDocum", 80),
        schemaColumn(table, "Source", 200),
        schemaColumn(table, "Place"),
        schemaColumn(table, design.relatedField, design.relatedWidth),
    };
}

// `geometry` is relative to `parent`, so the same numbers mean another place on the sheet than
// inside a group box.
QPushButton* placeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    return place(new QPushButton(caption, parent), name, geometry);
}

// Lays out one tab and binds its controls to the data sources in `dm`. The buttons and boxes do
// nothing yet: their handlers are connected by connectHandlers, after the form's members point to
// them.
RegisterTab buildRegisterTab(TDM& dm, QTabWidget* pages, const RegisterTabDesign& design, QMenu* assignmentMenu) {
    RegisterTab tab{};
    tab.sheet = new QWidget;
    tab.sheet->setObjectName(QLatin1String(design.sheet));
    // The tab widget takes ownership of the sheet here, and with it of all the controls placed on
    // it below.
    pages->addTab(tab.sheet, design.caption);
    QWidget* sheet = tab.sheet;
    // One source serves the grid, the navigator and both edit boxes, which ties them to the same
    // register.
    DataSource* documents = dm.findDataSource(design.registerSource);

    tab.grid = place(new DBGrid(sheet), design.grid, {2, 8, 1063, 409});
    tab.grid->setColumns(documentColumns(design));
    tab.grid->setDataSource(documents);
    tab.navigator = place(new DBNavigator(sheet), design.navigator, {403, 432, 240, 25});
    tab.navigator->setDataSource(documents);

    // The box is made before its label, because placeLabel takes it as the control that the
    // label's Alt letter leads to. The other labelled controls follow the same order.
    tab.numberBox = place(new QLineEdit(sheet), design.numberBox, {914, 424, 95, 21});
    tab.numberLabel =
        placeLabel(sheet, design.numberLabel, QStringLiteral("&Номер:"), {874, 426, 37, 13}, tab.numberBox);
    tab.searchButton = placeButton(sheet, design.searchButton, QStringLiteral("Поиск"), {1016, 422, 49, 25});
    tab.filterBox =
        place(new QCheckBox(QStringLiteral("Только невыполненные"), sheet), design.filterBox, {915, 455, 145, 17});
    tab.filterLabel =
        placeLabel(sheet, design.filterLabel, QStringLiteral("&Фильтр:"), {868, 456, 43, 13}, tab.filterBox);

    tab.detailGroup =
        place(new QGroupBox(QStringLiteral("Подробная информация"), sheet), design.detailGroup, {8, 472, 489, 273});
    // Positions from here on count from the group box: (86, 25) in a group at (8, 472) is (94,
    // 497) on the sheet.
    tab.subjectBox = place(new DBEdit(tab.detailGroup), design.subjectBox, {86, 25, 387, 21});
    tab.subjectBox->setDataSource(documents);
    tab.subjectBox->setDataField("tema");
    tab.subjectLabel =
        placeLabel(tab.detailGroup, design.subjectLabel, QStringLiteral("&Тема:"), {51, 28, 30, 13}, tab.subjectBox);
    tab.contentBox = place(new DBMemo(tab.detailGroup), design.contentBox, {86, 56, 387, 201});
    // The memo edits descr, which has no column in the grid, while the subject box above edits
    // tema, which has one.
    tab.contentBox->setDataSource(documents);
    tab.contentBox->setDataField("descr");
    // Alt+С belongs to the menu's "Справочники".
    tab.contentLabel = placeLabel(tab.detailGroup, design.contentLabel, QStringLiteral("Со&держание:"),
                                  {15, 52, 66, 13}, tab.contentBox);

    tab.executorsGroup =
        place(new QGroupBox(QStringLiteral("Исполнители"), sheet), design.executorsGroup, {512, 472, 553, 273});
    QWidget* executors = tab.executorsGroup;
    tab.assignmentGrid = place(new DBGrid(executors), design.assignmentGrid, {16, 24, 289, 233});
    tab.assignmentGrid->setRowSelect(true);
    tab.assignmentGrid->setColumns({schemaColumn(design.assignmentTable, "MakersFIO"),
                                    schemaColumn(design.assignmentTable, "date2", 60),
                                    schemaColumn(design.assignmentTable, "IsDo", 64)});
    tab.assignmentGrid->setDataSource(dm.findDataSource(design.assignmentSource));
    // Makes the grid emit customContextMenuRequested on a right click, which the connection below
    // answers with the shared menu.
    tab.assignmentGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // A pointer of its own for the lambda to copy, since `tab` is a local that ends with this
    // function while the connection goes on.
    DBGrid* assignments = tab.assignmentGrid;
    QObject::connect(assignments, &QWidget::customContextMenuRequested, assignmentMenu,
                     [assignments, assignmentMenu](const QPoint& at) {
                         // The signal gives the point in the viewport's coordinates, while popup
                         // expects screen coordinates; without the mapping the menu would open
                         // away from the pointer.
                         assignmentMenu->popup(assignments->viewport()->mapToGlobal(at));
                     });
    // The arrows follow the layout: the executors stand on the right and the assignments on the
    // left, so "<<" brings an executor over and ">>" takes an assignment away.
    tab.addButton = placeButton(executors, design.addButton, QStringLiteral("<<"), {312, 112, 33, 25});
    tab.addButton->setToolTip(QStringLiteral("Добавить"));
    tab.removeButton = placeButton(executors, design.removeButton, QStringLiteral(">>"), {312, 144, 33, 25});
    tab.removeButton->setToolTip(QStringLiteral("Удалить"));
    tab.executorList = place(new DBGrid(executors), design.executorList, {352, 24, 185, 233});
    tab.executorList->setRowSelect(true);
    tab.executorList->setColumns({schemaColumn("makers", "FIO", 200)});
    // Both tabs use this one source, so their executor lists show the same table, unlike the
    // assignment grids, which have a source for each register.
    tab.executorList->setDataSource(&dm.DataSourceMakers);

    // Without this, Tab would follow the order of creation and go from the navigator to the number
    // box. All the controls must exist by now.
    QWidget* focusOrder[] = {tab.grid,         tab.navigator,      tab.subjectBox,   tab.contentBox,
                             tab.executorList, tab.assignmentGrid, tab.removeButton, tab.addButton,
                             tab.filterBox,    tab.numberBox,      tab.searchButton};
    // Links neighbours in pairs: the 11 controls take 10 calls, the first from the grid to the
    // navigator, the last from the number box to the search button.
    for (size_t i = 1; i < std::size(focusOrder); ++i)
        QWidget::setTabOrder(focusOrder[i - 1], focusOrder[i]);
    return tab;
}

} // namespace

// Goes from what others need to what needs them: first the menu actions and the popup, then the
// two tabs, then the helpers that take the grids, and last the handlers and the window's size and
// place.
TForm1::TForm1(TDM& dm, QWidget* parent) : QMainWindow(parent), dm_(dm), clock_(&systemClock()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Документооборот"));
    setFont(formFont());

    N3 = menuBar()->addAction(QStringLiteral("&Справочники"));
    N3->setObjectName(QStringLiteral("N3"));
    // Besides closing the window, N1 marks a place in the menu bar: SearchMenu inserts its menu in
    // front of it, and the reports and document menus receive it too.
    N1 = menuBar()->addAction(QStringLiteral("В&ыход"));
    N1->setObjectName(QStringLiteral("N1"));
    // One popup serves the assignment grids of both tabs, so Naam2Click has to find out from the
    // open tab which register is meant.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Naam2 = PopupMenu1->addAction(QStringLiteral("Выполнено"));
    Naam2->setObjectName(QStringLiteral("Naam2"));

    // Made without a parent; setCentralWidget below hands it to the form.
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedSize(kClientSize);
    setCentralWidget(PageControl1);

    // Built first and so given index 0, the one sideOfTab reads as incoming. Swapping the two
    // builds would turn round the side used by the menus and by Naam2Click.
    RegisterTab incoming = buildRegisterTab(dm_, PageControl1,
                                            {.sheet = "TabSheet1",
                                             .caption = QStringLiteral("Входящие"),
                                             .grid = "DBGrid1",
                                             .navigator = "DBNavigator1",
                                             .numberLabel = "Label5",
                                             .numberBox = "Edit1",
                                             .searchButton = "Button5",
                                             .filterLabel = "Label6",
                                             .filterBox = "CheckBox2",
                                             .detailGroup = "GroupBox1",
                                             .subjectLabel = "Label3",
                                             .subjectBox = "DBEdit2",
                                             .contentLabel = "Label4",
                                             .contentBox = "DBMemo2",
                                             .executorsGroup = "GroupBox2",
                                             .assignmentGrid = "DBGrid3",
                                             .addButton = "Button2",
                                             .removeButton = "Button1",
                                             .executorList = "DBGrid2",
                                             .registerSource = "DataSourceVhod",
                                             .assignmentSource = "DataSourceVhodMakers",
                                             .registerTable = "vhod",
                                             .assignmentTable = "VhodMakers",
                                             .relatedField = "on_vihod",
                                             .relatedWidth = 80},
                                            PopupMenu1);
    // The struct ends with the constructor, so the pointers are copied to the members that the
    // handlers and the other classes use.
    TabSheet1 = incoming.sheet;
    DBGrid1 = incoming.grid;
    DBNavigator1 = incoming.navigator;
    Label5 = incoming.numberLabel;
    Edit1 = incoming.numberBox;
    Button5 = incoming.searchButton;
    Label6 = incoming.filterLabel;
    // The numbers run crosswise: CheckBox2 belongs to the incoming tab and CheckBox1 to the
    // outgoing one. SearchMenu and the click handlers rely on this pairing.
    CheckBox2 = incoming.filterBox;
    GroupBox1 = incoming.detailGroup;
    Label3 = incoming.subjectLabel;
    DBEdit2 = incoming.subjectBox;
    Label4 = incoming.contentLabel;
    DBMemo2 = incoming.contentBox;
    GroupBox2 = incoming.executorsGroup;
    DBGrid3 = incoming.assignmentGrid;
    // Within a tab the higher number adds and the lower removes: Button2 and Button1 here, Button4
    // and Button3 on the outgoing tab.
    Button2 = incoming.addButton;
    Button1 = incoming.removeButton;
    DBGrid2 = incoming.executorList;

    // Same layout as the incoming tab, with other names, sources and tables. The last grid column
    // is Number2_isx at 64 pixels in place of on_vihod at 80.
    RegisterTab outgoing = buildRegisterTab(dm_, PageControl1,
                                            {.sheet = "TabSheet2",
                                             .caption = QStringLiteral("Исходящие"),
                                             .grid = "DBGrid4",
                                             .navigator = "DBNavigator2",
                                             .numberLabel = "Label7",
                                             .numberBox = "Edit2",
                                             .searchButton = "Button6",
                                             .filterLabel = "Label8",
                                             .filterBox = "CheckBox1",
                                             .detailGroup = "GroupBox3",
                                             .subjectLabel = "Label1",
                                             .subjectBox = "DBEdit1",
                                             .contentLabel = "Label2",
                                             .contentBox = "DBMemo1",
                                             .executorsGroup = "GroupBox4",
                                             .assignmentGrid = "DBGrid6",
                                             .addButton = "Button4",
                                             .removeButton = "Button3",
                                             .executorList = "DBGrid5",
                                             .registerSource = "DataSourceVihod",
                                             .assignmentSource = "DataSourceVihodMakers",
                                             .registerTable = "vihod",
                                             .assignmentTable = "VihodMakers",
                                             .relatedField = "Number2_isx",
                                             .relatedWidth = 64},
                                            PopupMenu1);
    // As with the incoming tab, each member must get the control whose object name it bears in the
    // design above, or a handler would read the wrong box.
    TabSheet2 = outgoing.sheet;
    DBGrid4 = outgoing.grid;
    DBNavigator2 = outgoing.navigator;
    Label7 = outgoing.numberLabel;
    Edit2 = outgoing.numberBox;
    Button6 = outgoing.searchButton;
    Label8 = outgoing.filterLabel;
    CheckBox1 = outgoing.filterBox;
    GroupBox3 = outgoing.detailGroup;
    Label1 = outgoing.subjectLabel;
    DBEdit1 = outgoing.subjectBox;
    Label2 = outgoing.contentLabel;
    DBMemo1 = outgoing.contentBox;
    GroupBox4 = outgoing.executorsGroup;
    DBGrid6 = outgoing.assignmentGrid;
    Button4 = outgoing.addButton;
    Button3 = outgoing.removeButton;
    DBGrid5 = outgoing.executorList;

    // Has to exist before setClock is called, which passes the new clock on to it without a check.
    controlDateColours = new ControlDateColours(this);
    controlDateColours->watch(DBGrid1);
    controlDateColours->watch(DBGrid4);
    // The lambdas look at clock_ and at the open tab when they are called, not now, so the menu
    // follows a later setClock and a change of tab.
    reportsMenu = new ReportsMenu(
        dm_, this, N1, [this] { return clock_->today(); },
        [this]() -> const RegisterSide& { return sideOfTab(PageControl1->currentIndex()); });
    // Gets the open tab's side through a lambda, and also both document grids, each paired with
    // its own register.
    documentMenu = new DocumentMenu(
        dm_, this, N1, [this]() -> const RegisterSide& { return sideOfTab(PageControl1->currentIndex()); },
        {{DBGrid1, &RegisterSide::incoming()}, {DBGrid4, &RegisterSide::outgoing()}},
        [this] { return clock_->today(); });
    new RegisterFiles(dm_, {{DBGrid1, "vhod"}, {DBGrid4, "vihod"}}, this);
    new FileTextReader(dm_, this);
    // No pointer is kept: the form becomes the parent of the SearchMenu and deletes it.
    new SearchMenu(dm_, *this, N1);

    PageControl1->setCurrentWidget(TabSheet1);
    // Needs the members of both tabs and the menu actions, so it follows all the assignments
    // above.
    connectHandlers();
    // The size is settled first, from the fixed tab control and the menu bar, because centring
    // depends on it.
    adjustSize();
    fixWindowFrame(this);
    centreOnScreen(this);
}

// Ties the controls of both tabs to the handlers. Called once, by the constructor; a second call
// would connect them again and run the handlers twice for one click.
void TForm1::connectHandlers() {
    connectHandler(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connectHandler(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connectHandler(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connectHandler(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connectHandler(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connectHandler(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    // Enter in a number box searches, as its button does.
    connectHandler(Edit1, &QLineEdit::returnPressed, this, &TForm1::Button5Click);
    connectHandler(Edit2, &QLineEdit::returnPressed, this, &TForm1::Button6Click);
    // Uses clicked and not toggled: it comes from the user's action and not from setChecked, so
    // SearchMenu can clear a box after the filter is already off without switching it back on.
    connectHandler(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
    connectHandler(CheckBox2, &QCheckBox::clicked, this, &TForm1::CheckBox2Click);
    connectHandler(Naam2, &QAction::triggered, this, &TForm1::Naam2Click);
    connectHandler(N1, &QAction::triggered, this, &TForm1::N1Click);
    connectHandler(N3, &QAction::triggered, this, &TForm1::N3Click);
}

// Each assignment action ends in RecalcIsDo for its side, inside the action's transaction.
void TForm1::Button1Click() {
    // The flag in the callback must name the same register as the side passed before it: true goes
    // with incoming(), false with outgoing(). The three handlers below keep to the same pairing.
    removeAssignment(dm_, RegisterSide::incoming(), [this] { RecalcIsDo(true); });
}
void TForm1::Button2Click() {
    // Adding needs a date for the new assignment and so takes dialogDates; removing takes no date
    // source.
    addAssignment(dm_, RegisterSide::incoming(), dialogDates, [this] { RecalcIsDo(true); });
}
void TForm1::Button3Click() {
    removeAssignment(dm_, RegisterSide::outgoing(), [this] { RecalcIsDo(false); });
}
void TForm1::Button4Click() {
    addAssignment(dm_, RegisterSide::outgoing(), dialogDates, [this] { RecalcIsDo(false); });
}
void TForm1::Button5Click() {
    // The text goes on as typed, in UTF-8. An empty box or one with letters is not stopped here
    // but left to findByNumber.
    findByNumber(dm_, RegisterSide::incoming(), Edit1->text().toStdString());
}
void TForm1::Button6Click() {
    findByNumber(dm_, RegisterSide::outgoing(), Edit2->text().toStdString());
}
void TForm1::CheckBox1Click() {
    // The state of the box is not passed on: a click flips the filter, whatever the box shows. Box
    // and filter therefore have to start out alike and change together.
    toggleNotDoneFilter(dm_, RegisterSide::outgoing());
}
void TForm1::CheckBox2Click() {
    toggleNotDoneFilter(dm_, RegisterSide::incoming());
}
void TForm1::Naam2Click() {
    // The popup can be opened only on the assignment grid in view, so the open tab tells whose
    // assignment is meant.
    const RegisterSide& side = sideOfTab(PageControl1->currentIndex());
    // The flag is worked out from `side`, which lets this single handler serve both registers.
    markDone(dm_, side, [this, &side] { RecalcIsDo(side.isIncoming()); });
}
void TForm1::RecalcIsDo(bool Incoming) {
    // The namespace is needed: inside the class the bare name finds this method, which takes a
    // bool, and the call with two arguments would not compile.
    docreg::RecalcIsDo(dm_, RegisterSide::of(Incoming));
}

void TForm1::N1Click() {
    // Takes the same path as the button in the window's frame, through the close event, and does
    // not end the program directly.
    close();
}

void TForm1::setClock(const Clock& clock) {
    // Only the address is kept, so `clock` must live as long as the form uses it. The menus read
    // clock_ through their lambdas and need no telling, while controlDateColours is given the
    // clock separately.
    clock_ = &clock;
    controlDateColours->setClock(clock);
}

void TForm1::N3Click() {
    // Modal: the call returns when that window is closed. SpravForm is used without a check, so it
    // must have been created before the menu item can be chosen.
    SpravForm->exec();
}

} // namespace docreg
