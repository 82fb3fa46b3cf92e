// The main window's controls, their places and bindings, and its handlers.
#include "ui/Unit1.h"

#include "store/Unit3.h"
#include "ui/ControlDateColours.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBMemo.h"
#include "ui/DBNavigator.h"
#include "ui/DialogDateSource.h"
#include "ui/ErrorGuard.h"
#include "ui/FormFont.h"
#include "ui/FormLayout.h"
#include "ui/ReportsMenu.h"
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

TForm1* Form1 = nullptr;

namespace {

const QSize kClientSize(1078, 778);

/// New assignments take their date from SelectDateForm.
DialogDateSource dialogDates;

/// The register side of a tab of PageControl1: the first tab ("Входящие") is incoming, any other outgoing.
const RegisterSide& sideOfTab(int tabIndex) {
    return RegisterSide::of(tabIndex == 0);
}

/// The names and bindings that differ between the two register tabs; the layout is the same.
struct RegisterTabDesign {
    const char* sheet;
    QString caption;
    const char *grid, *navigator, *numberLabel, *numberBox, *searchButton, *filterLabel, *filterBox;
    const char *detailGroup, *subjectLabel, *subjectBox, *contentLabel, *contentBox;
    const char *executorsGroup, *assignmentGrid, *addButton, *removeButton, *executorList;
    const char *registerSource, *assignmentSource;
    GridColumn lastColumn;
};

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

std::vector<GridColumn> documentColumns(const GridColumn& last) {
    return {
        {"number", QStringLiteral("Номер")},
        {"date_control", QStringLiteral("Дата контроля"), 80},
        {"date_priem", QStringLiteral("Дата"), 80},
        {"tema", QStringLiteral("Тема"), 200},
        {"TypeNosit", QStringLiteral("Носитель"), 90},
        {"TypeDocum", QStringLiteral("Тип документа"), 80},
        {"Source", QStringLiteral("Отправитель"), 200},
        {"Place", QStringLiteral("Местонахождение")},
        last,
    };
}

QPushButton* placeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
    return place(new QPushButton(caption, parent), name, geometry);
}

RegisterTab buildRegisterTab(TDM& dm, QTabWidget* pages, const RegisterTabDesign& design, QMenu* assignmentMenu) {
    RegisterTab tab{};
    tab.sheet = new QWidget;
    tab.sheet->setObjectName(QLatin1String(design.sheet));
    pages->addTab(tab.sheet, design.caption);
    QWidget* sheet = tab.sheet;
    DataSource* documents = dm.findDataSource(design.registerSource);

    tab.grid = place(new DBGrid(sheet), design.grid, {2, 8, 1063, 409});
    tab.grid->setColumns(documentColumns(design.lastColumn));
    tab.grid->setDataSource(documents);
    tab.navigator = place(new DBNavigator(sheet), design.navigator, {403, 432, 240, 25});
    tab.navigator->setDataSource(documents);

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
    tab.subjectBox = place(new DBEdit(tab.detailGroup), design.subjectBox, {86, 25, 387, 21});
    tab.subjectBox->setDataSource(documents);
    tab.subjectBox->setDataField("tema");
    tab.subjectLabel =
        placeLabel(tab.detailGroup, design.subjectLabel, QStringLiteral("&Тема:"), {51, 28, 30, 13}, tab.subjectBox);
    tab.contentBox = place(new DBMemo(tab.detailGroup), design.contentBox, {86, 56, 387, 201});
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
    tab.assignmentGrid->setColumns({{"MakersFIO", QStringLiteral("ФИО исполнителя")},
                                    {"date2", QStringLiteral("Дата"), 60},
                                    {"IsDo", QStringLiteral("Выполнено"), 64}});
    tab.assignmentGrid->setDataSource(dm.findDataSource(design.assignmentSource));
    tab.assignmentGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGrid* assignments = tab.assignmentGrid;
    QObject::connect(assignments, &QWidget::customContextMenuRequested, assignmentMenu,
                     [assignments, assignmentMenu](const QPoint& at) {
                         assignmentMenu->popup(assignments->viewport()->mapToGlobal(at));
                     });
    tab.addButton = placeButton(executors, design.addButton, QStringLiteral("<<"), {312, 112, 33, 25});
    tab.addButton->setToolTip(QStringLiteral("Добавить"));
    tab.removeButton = placeButton(executors, design.removeButton, QStringLiteral(">>"), {312, 144, 33, 25});
    tab.removeButton->setToolTip(QStringLiteral("Удалить"));
    tab.executorList = place(new DBGrid(executors), design.executorList, {352, 24, 185, 233});
    tab.executorList->setRowSelect(true);
    tab.executorList->setColumns({{"FIO", QStringLiteral("ФИО исполнителя"), 200}});
    tab.executorList->setDataSource(&dm.DataSourceMakers);

    QWidget* focusOrder[] = {tab.grid,         tab.navigator,      tab.subjectBox,   tab.contentBox,
                             tab.executorList, tab.assignmentGrid, tab.removeButton, tab.addButton,
                             tab.filterBox,    tab.numberBox,      tab.searchButton};
    for (size_t i = 1; i < std::size(focusOrder); ++i)
        QWidget::setTabOrder(focusOrder[i - 1], focusOrder[i]);
    return tab;
}

} // namespace

TForm1::TForm1(TDM& dm, QWidget* parent) : QMainWindow(parent), dm_(dm), clock_(&systemClock()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Документооборот"));
    setFont(formFont());

    N3 = menuBar()->addAction(QStringLiteral("&Справочники"));
    N3->setObjectName(QStringLiteral("N3"));
    N1 = menuBar()->addAction(QStringLiteral("В&ыход"));
    N1->setObjectName(QStringLiteral("N1"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Naam2 = PopupMenu1->addAction(QStringLiteral("Выполнено"));
    Naam2->setObjectName(QStringLiteral("Naam2"));

    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFixedSize(kClientSize);
    setCentralWidget(PageControl1);

    RegisterTab incoming = buildRegisterTab(dm_, PageControl1,
                                            {"TabSheet1",
                                             QStringLiteral("Входящие"),
                                             "DBGrid1",
                                             "DBNavigator1",
                                             "Label5",
                                             "Edit1",
                                             "Button5",
                                             "Label6",
                                             "CheckBox2",
                                             "GroupBox1",
                                             "Label3",
                                             "DBEdit2",
                                             "Label4",
                                             "DBMemo2",
                                             "GroupBox2",
                                             "DBGrid3",
                                             "Button2",
                                             "Button1",
                                             "DBGrid2",
                                             "DataSourceVhod",
                                             "DataSourceVhodMakers",
                                             {"on_vihod", QStringLiteral("На исходящее"), 80}},
                                            PopupMenu1);
    TabSheet1 = incoming.sheet;
    DBGrid1 = incoming.grid;
    DBNavigator1 = incoming.navigator;
    Label5 = incoming.numberLabel;
    Edit1 = incoming.numberBox;
    Button5 = incoming.searchButton;
    Label6 = incoming.filterLabel;
    CheckBox2 = incoming.filterBox;
    GroupBox1 = incoming.detailGroup;
    Label3 = incoming.subjectLabel;
    DBEdit2 = incoming.subjectBox;
    Label4 = incoming.contentLabel;
    DBMemo2 = incoming.contentBox;
    GroupBox2 = incoming.executorsGroup;
    DBGrid3 = incoming.assignmentGrid;
    Button2 = incoming.addButton;
    Button1 = incoming.removeButton;
    DBGrid2 = incoming.executorList;

    RegisterTab outgoing = buildRegisterTab(dm_, PageControl1,
                                            {"TabSheet2",
                                             QStringLiteral("Исходящие"),
                                             "DBGrid4",
                                             "DBNavigator2",
                                             "Label7",
                                             "Edit2",
                                             "Button6",
                                             "Label8",
                                             "CheckBox1",
                                             "GroupBox3",
                                             "Label1",
                                             "DBEdit1",
                                             "Label2",
                                             "DBMemo1",
                                             "GroupBox4",
                                             "DBGrid6",
                                             "Button4",
                                             "Button3",
                                             "DBGrid5",
                                             "DataSourceVihod",
                                             "DataSourceVihodMakers",
                                             {"Number2_isx", QStringLiteral("На входящее"), 64}},
                                            PopupMenu1);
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

    controlDateColours = new ControlDateColours(this);
    controlDateColours->watch(DBGrid1);
    controlDateColours->watch(DBGrid4);
    reportsMenu = new ReportsMenu(
        dm_, this, N1, [this] { return clock_->today(); },
        [this]() -> const RegisterSide& { return sideOfTab(PageControl1->currentIndex()); });

    PageControl1->setCurrentWidget(TabSheet1);
    connectHandlers();
    adjustSize();
    fixWindowFrame(this);
    centreOnScreen(this);
}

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
    connectHandler(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
    connectHandler(CheckBox2, &QCheckBox::clicked, this, &TForm1::CheckBox2Click);
    connectHandler(Naam2, &QAction::triggered, this, &TForm1::Naam2Click);
    connectHandler(N1, &QAction::triggered, this, &TForm1::N1Click);
    connectHandler(N3, &QAction::triggered, this, &TForm1::N3Click);
}

// Each assignment action ends in RecalcIsDo for its side, inside the action's transaction.
void TForm1::Button1Click() {
    removeAssignment(dm_, RegisterSide::incoming(), [this] { RecalcIsDo(true); });
}
void TForm1::Button2Click() {
    addAssignment(dm_, RegisterSide::incoming(), dialogDates, [this] { RecalcIsDo(true); });
}
void TForm1::Button3Click() {
    removeAssignment(dm_, RegisterSide::outgoing(), [this] { RecalcIsDo(false); });
}
void TForm1::Button4Click() {
    addAssignment(dm_, RegisterSide::outgoing(), dialogDates, [this] { RecalcIsDo(false); });
}
void TForm1::Button5Click() {
    findByNumber(dm_, RegisterSide::incoming(), Edit1->text().toStdString());
}
void TForm1::Button6Click() {
    findByNumber(dm_, RegisterSide::outgoing(), Edit2->text().toStdString());
}
void TForm1::CheckBox1Click() {
    toggleNotDoneFilter(dm_, RegisterSide::outgoing());
}
void TForm1::CheckBox2Click() {
    toggleNotDoneFilter(dm_, RegisterSide::incoming());
}
void TForm1::Naam2Click() {
    const RegisterSide& side = sideOfTab(PageControl1->currentIndex());
    markDone(dm_, side, [this, &side] { RecalcIsDo(side.isIncoming()); });
}
void TForm1::RecalcIsDo(bool Incoming) {
    docreg::RecalcIsDo(dm_, RegisterSide::of(Incoming));
}

void TForm1::N1Click() {
    close();
}

void TForm1::setClock(const Clock& clock) {
    clock_ = &clock;
    controlDateColours->setClock(clock);
}

void TForm1::N3Click() {
    SpravForm->exec();
}

} // namespace docreg
