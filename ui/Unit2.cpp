// The reference lists window: a tab per list, each with its grid and navigator.
#include "ui/Unit2.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/ErrorGuard.h"
#include "ui/FormFont.h"
#include "ui/FormLayout.h"

#include <QPushButton>
#include <QTabWidget>

namespace docreg {

TSpravForm* SpravForm = nullptr;

namespace {

const QSize kClientSize(611, 418);
const int kNameColumnWidth = 550;

struct ListTabDesign {
    const char* sheet;
    QString caption;
    const char* grid;
    const char* navigator;
    const char* dataSource;
    const char* nameField;
    QString columnTitle;
};

struct ListTab {
    QWidget* sheet;
    DBGrid* grid;
    DBNavigator* navigator;
};

ListTab buildListTab(TDM& dm, QTabWidget* pages, const ListTabDesign& design) {
    ListTab tab{};
    tab.sheet = new QWidget;
    tab.sheet->setObjectName(QLatin1String(design.sheet));
    pages->addTab(tab.sheet, design.caption);
    // The key column is the database's to assign, so it is not shown.
    tab.grid = place(new DBGrid(tab.sheet), design.grid, {9, 8, 585, 273});
    tab.grid->setColumns({{design.nameField, design.columnTitle, kNameColumnWidth}});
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
    const ListTabDesign designs[] = {
        {"TabSheet1", QStringLiteral("Типы носителей"), "DBGrid1", "DBNavigator1", "DataSourceNosit", "name",
         QStringLiteral("Название типа носителя")},
        {"TabSheet2", QStringLiteral("Типы документов"), "DBGrid2", "DBNavigator2", "DataSourceTypeDoc", "name",
         QStringLiteral("Название типа документа")},
        {"TabSheet3", QStringLiteral("Отправители"), "DBGrid3", "DBNavigator3", "DataSourceSource", "name",
         QStringLiteral("Имя отправителя")},
        {"TabSheet4", QStringLiteral("Местонахождение оригинала"), "DBGrid4", "DBNavigator4", "DataSourcePlace", "name",
         QStringLiteral("Местонахождение оригинала документа")},
        {"TabSheet5", QStringLiteral("Исполнители"), "DBGrid5", "DBNavigator5", "DataSourceMakers", "FIO",
         QStringLiteral("ФИО исполнителя")},
    };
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

void TSpravForm::Button1Click() {
    close();
}

} // namespace docreg
