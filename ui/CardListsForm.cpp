// The card's reference lists window: a tab per list, each a grid over the list's columns with its navigator.
#include "ui/CardListsForm.h"

#include "store/Unit3.h"
#include "ui/DBGrid.h"
#include "ui/DBNavigator.h"
#include "ui/FormFont.h"
#include "ui/SchemaColumn.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace docreg {
namespace {

// Builds a dialog with one tab for each reference list of the card. addListPage puts a grid and a
// navigator on a page, both over the same data source, so the two work on the same list. The
// constructor calls it once per list and keeps the returned controls in the form's public members,
// while Qt's parent chain owns the widgets.
const QSize kNavigatorSize(240, 25);
const QSize kGridSize(640, 300);

struct ListPage {
    DBGrid* grid;
    DBNavigator* navigator;
};

// The page starts without a parent; addTab hands it to the tab widget, and the grid and navigator
// go with it as its children.
ListPage addListPage(QTabWidget* pages, const QString& caption, DataSource* list, std::vector<GridColumn> columns) {
    auto* page = new QWidget;
    ListPage made{new DBGrid(page), new DBNavigator(page)};
    made.grid->setColumns(std::move(columns));
    made.grid->setDataSource(list);
    made.grid->setMinimumSize(kGridSize);
    made.navigator->setDataSource(list);
    made.navigator->setFixedSize(kNavigatorSize);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(made.grid);
    layout->addWidget(made.navigator, 0, Qt::AlignHCenter);
    // Tab goes from the grid to its navigator, in the order they stand on the page.
    QWidget::setTabOrder(made.grid, made.navigator);
    pages->addTab(page, caption);
    return made;
}

} // namespace

CardListsForm::CardListsForm(TDM& dm, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CardListsForm"));
    setWindowTitle(QStringLiteral("Справочники карточки"));
    setFont(formFont());

    pages = new QTabWidget(this);
    // The data sources are the data module's own members, passed by address, so the module has to
    // outlive this window's use of them.
    ListPage marks = addListPage(pages, QStringLiteral("Грифы доступа"), &dm.DataSourceAccessMark,
                                 {schemaColumn("access_mark", "name", 600)});
    accessMarks = marks.grid;
    accessMarksNavigator = marks.navigator;
    ListPage cases =
        addListPage(pages, QStringLiteral("Номенклатура дел"), &dm.DataSourceNomenclature,
                    {schemaColumn("nomenclature", "case_index", 110), schemaColumn("nomenclature", "title", 300),
                     schemaColumn("nomenclature", "retention", 220), schemaColumn("nomenclature", "case_year", 50)});
    nomenclature = cases.grid;
    nomenclatureNavigator = cases.navigator;

    closeButton = new QPushButton(QStringLiteral("&Закрыть"), this);
    // Enter belongs to the grids' editing; it must not close the window through a default button.
    closeButton->setAutoDefault(false);
    // Closing hides the dialog and, unless the caller has set it to delete on close, leaves the
    // controls in place for the next showing.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addWidget(closeButton, 0, Qt::AlignRight);
}

} // namespace docreg
