// The reference lists window: a tab per list, each with its grid and navigator.
#include "ui/Unit2.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/ErrorGuard.h"
#include "ui/FormFont.h"
#include "ui/FormLayout.h"
#include "ui/SchemaColumn.h"

#include <QPushButton>
#include <QTabWidget>

namespace docreg {

// Builds a dialog with a page per reference list out of a table of designs. The constructor passes
// each row to buildListTab, which makes the page, and stores the returned widgets in the form's
// public members. A page's grid and navigator get the same DataSource, looked up by name in the
// data module, so both work on one dataset and the form keeps no data itself.
TSpravForm* SpravForm = nullptr;

namespace {

// The tab control takes the upper 369 of the 418 pixels; the button, at 384 and 25 high, ends at
// 409.
const QSize kClientSize(611, 418);
const int kNameColumnWidth = 550;

struct ListTabDesign {
    const char* sheet;
    QString caption;
    const char* grid;
    const char* navigator;
    // Key for findDataSource, so it must match a name the data module knows.
    const char* dataSource;
    /// The list's table and its name column, the one column the grid shows.
    std::string_view table;
    std::string nameField;
};

// Plain pointers, not owners: Qt's parent chain deletes the widgets along with the form.
struct ListTab {
    QWidget* sheet;
    DBGrid* grid;
    DBNavigator* navigator;
};

ListTab buildListTab(TDM& dm, QTabWidget* pages, const ListTabDesign& design) {
    ListTab tab{};
    tab.sheet = new QWidget;
    tab.sheet->setObjectName(QLatin1String(design.sheet));
    // The sheet is created without a parent; addTab gives it one, and so an owner.
    pages->addTab(tab.sheet, design.caption);
    // The key column is the database's to assign, so it is not shown.
    tab.grid = place(new DBGrid(tab.sheet), design.grid, {9, 8, 585, 273});
    tab.grid->setColumns({schemaColumn(design.table, design.nameField, kNameColumnWidth)});
    DataSource* list = dm.findDataSource(design.dataSource);
    tab.grid->setDataSource(list);
    tab.navigator = place(new DBNavigator(tab.sheet), design.navigator, {182, 296, 240, 25});
    tab.navigator->setDataSource(list);
    QWidget::setTabOrder(tab.grid, tab.navigator);
    return tab;
}

} // namespace

TSpravForm::TSpravForm(TDM& dm, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SpravForm"));
    setWindowTitle(QStringLiteral("Справочники"));
    setFont(formFont());
    resize(kClientSize);

    PageControl1 = place(new QTabWidget(this), "PageControl1", {0, 0, 611, 369});
    // Row order is tab order, and row i goes with entry i of the three arrays below.
    const ListTabDesign designs[] = {
        {.sheet = "TabSheet1",
         .caption = QStringLiteral("Типы носителей"),
         .grid = "DBGrid1",
         .navigator = "DBNavigator1",
         .dataSource = "DataSourceNosit",
         .table = "nosit",
         .nameField = "name"},
        {.sheet = "TabSheet2",
         .caption = QStringLiteral("Типы документов"),
         .grid = "DBGrid2",
         .navigator = "DBNavigator2",
         .dataSource = "DataSourceTypeDoc",
         .table = "type_doc",
         .nameField = "name"},
        {.sheet = "TabSheet3",
         .caption = QStringLiteral("Отправители"),
         .grid = "DBGrid3",
         .navigator = "DBNavigator3",
         .dataSource = "DataSourceSource",
         .table = "source",
         .nameField = "name"},
        {.sheet = "TabSheet4",
         .caption = QStringLiteral("Местонахождение оригинала"),
         .grid = "DBGrid4",
         .navigator = "DBNavigator4",
         .dataSource = "DataSourcePlace",
         .table = "place",
         .nameField = "name"},
        {.sheet = "TabSheet5",
         .caption = QStringLiteral("Исполнители"),
         .grid = "DBGrid5",
         .navigator = "DBNavigator5",
         .dataSource = "DataSourceMakers",
         .table = "makers",
         .nameField = "FIO"},
    };
    // Addresses of the members, so that the loop can fill them by index: i = 4 stores the "makers"
    // page in TabSheet5, DBGrid5 and DBNavigator5. The loop runs for the length of designs, so a
    // new row needs an entry in each array too.
    QWidget** sheets[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5};
    DBGrid** grids[] = {&DBGrid1, &DBGrid2, &DBGrid3, &DBGrid4, &DBGrid5};
    DBNavigator** navigators[] = {&DBNavigator1, &DBNavigator2, &DBNavigator3, &DBNavigator4, &DBNavigator5};
    for (size_t i = 0; i < std::size(designs); ++i) {
        ListTab tab = buildListTab(dm, PageControl1, designs[i]);
        *sheets[i] = tab.sheet;
        *grids[i] = tab.grid;
        *navigators[i] = tab.navigator;
    }
    PageControl1->setCurrentWidget(TabSheet1);

    Button1 = place(new QPushButton(QStringLiteral("В&ыход"), this), "Button1", {268, 384, 75, 25});
    // Enter belongs to the grids' editing; it must not close the window through a default button.
    Button1->setAutoDefault(false);
    connectHandler(Button1, &QPushButton::clicked, this, &TSpravForm::Button1Click);

    fixWindowFrame(this);
    centreOnScreen(this);
}

// With no WA_DeleteOnClose set in the constructor, close() hides the dialog and leaves the object
// alive for the next showing.
void TSpravForm::Button1Click() {
    close();
}

} // namespace docreg
