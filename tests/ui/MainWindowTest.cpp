// The main window's frame, menus, controls with their places, captions and bindings, focus order, tool tips.
#include "tests/ui/UiFixture.h"

#include "store/Unit3.h"
#include "ui/DBEdit.h"
#include "ui/DBGrid.h"
#include "ui/DBMemo.h"
#include "ui/DBNavigator.h"
#include "ui/FormFont.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "workflow/RegisterFilter.h"

#include <QAction>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace docreg::test {
namespace {

class MainWindowTest : public ProgramTest {
protected:
    void SetUp() override {
        // The base class's setup comes first because the program starts on what it prepares. Each
        // test gets a newly started main window.
        ProgramTest::SetUp();
        startProgram();
    }

    // Finds a control by object name and, when a type is given, by class too. A missing one
    // records a failure and returns null without ending the test, so a loop can go on to the next
    // name.
    template <typename Widget = QWidget>
    Widget* control(const char* name) {
        auto* widget = Form1->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << "no control " << name;
        return widget;
    }
};

TEST_F(MainWindowTest, HasAFixedFrameAroundAClientAreaBelowTheMenuBar) {
    EXPECT_EQ(Form1->windowTitle(), QStringLiteral("Документооборот"));
    EXPECT_EQ(Form1->objectName(), QStringLiteral("Form1"));
    QRect client = Form1->centralWidget()->geometry();
    EXPECT_EQ(client.size(), QSize(1078, 778));
    // QRect::bottom() is the last pixel row inside the rectangle, hence the 1 added to reach the
    // row just below the menu bar.
    EXPECT_EQ(client.top(), Form1->menuBar()->geometry().bottom() + 1);
    EXPECT_EQ(Form1->height(), Form1->menuBar()->height() + 778);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(Form1->minimumSize(), Form1->maximumSize());
    EXPECT_EQ(Form1->size(), Form1->minimumSize());
    Qt::WindowFlags flags = Form1->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Form1->font(), formFont());
    // QFont::family() gives the family asked for, while QFontInfo gives the one Qt matched, so
    // only this check notices a substitute face.
    EXPECT_EQ(QFontInfo(Form1->font()).family(), QStringLiteral("Liberation Sans Narrow")) << "the face is installed";
    EXPECT_EQ(QFontInfo(Form1->font()).pixelSize(), 11);
}

TEST_F(MainWindowTest, MenusHaveTheirItems) {
    QList<QAction*> items = Form1->menuBar()->actions();
    // "Отчёты", "Документ" and "Поиск" between the two, with their own items (ReportWindowsTest,
    // RegistrationCardTest, SearchWindowTest).
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], Form1->N3);
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("N3"));
    EXPECT_EQ(items[0]->text(), QStringLiteral("&Справочники"));
    EXPECT_EQ(items[0]->menu(), nullptr);
    EXPECT_NE(items[1]->menu(), nullptr);
    EXPECT_NE(items[2]->menu(), nullptr);
    ASSERT_NE(items[3]->menu(), nullptr);
    EXPECT_EQ(items[3]->menu()->objectName(), QStringLiteral("SearchMenu"));
    EXPECT_EQ(items[4]->objectName(), QStringLiteral("N1"));
    EXPECT_EQ(items[4]->text(), QStringLiteral("В&ыход"));
    ASSERT_EQ(Form1->PopupMenu1->actions().size(), 1);
    EXPECT_EQ(Form1->PopupMenu1->actions()[0], Form1->Naam2);
    EXPECT_EQ(Form1->Naam2->objectName(), QStringLiteral("Naam2"));
    EXPECT_EQ(Form1->Naam2->text(), QStringLiteral("Выполнено"));
    // Under this policy a right click makes the grid emit customContextMenuRequested, which lets
    // the window show a menu of its own.
    for (DBGrid* grid : {Form1->DBGrid3, Form1->DBGrid6})
        EXPECT_EQ(grid->contextMenuPolicy(), Qt::CustomContextMenu) << grid->objectName().toStdString();
}

TEST_F(MainWindowTest, TabsStartOnIncoming) {
    EXPECT_EQ(Form1->PageControl1->count(), 2);
    EXPECT_EQ(Form1->PageControl1->currentWidget(), Form1->TabSheet1);
    EXPECT_EQ(Form1->PageControl1->tabText(0), QStringLiteral("Входящие"));
    EXPECT_EQ(Form1->PageControl1->tabText(1), QStringLiteral("Исходящие"));
    EXPECT_EQ(Form1->TabSheet1->objectName(), QStringLiteral("TabSheet1"));
    EXPECT_EQ(Form1->TabSheet2->objectName(), QStringLiteral("TabSheet2"));
}

// One entry describes a pair of controls, one on each tab, with the same place and caption. The
// geometry counts from the control's parent, so Label3 at (51, 28) does not overlap DBGrid1,
// although that grid covers rows 8 to 416 of its own parent.
struct Placed {
    const char* incoming;
    const char* outgoing;
    QRect geometry;
    QString caption; ///< as shown, the mnemonic's "&" left out
};

// The number in a name does not tell the tab: DBEdit2, DBMemo2 and CheckBox2 are on the incoming
// tab, DBEdit1, DBMemo1 and CheckBox1 on the outgoing one.
const Placed kControls[] = {
    {"DBGrid1", "DBGrid4", {2, 8, 1063, 409}, {}},
    {"DBNavigator1", "DBNavigator2", {403, 432, 240, 25}, {}},
    {"Label5", "Label7", {874, 426, 37, 13}, QStringLiteral("Номер:")},
    {"Edit1", "Edit2", {914, 424, 95, 21}, {}},
    {"Button5", "Button6", {1016, 422, 49, 25}, QStringLiteral("Поиск")},
    {"Label6", "Label8", {868, 456, 43, 13}, QStringLiteral("Фильтр:")},
    {"CheckBox2", "CheckBox1", {915, 455, 145, 17}, QStringLiteral("Только невыполненные")},
    {"GroupBox1", "GroupBox3", {8, 472, 489, 273}, QStringLiteral("Подробная информация")},
    {"Label3", "Label1", {51, 28, 30, 13}, QStringLiteral("Тема:")},
    {"DBEdit2", "DBEdit1", {86, 25, 387, 21}, {}},
    {"Label4", "Label2", {15, 52, 66, 13}, QStringLiteral("Содержание:")},
    {"DBMemo2", "DBMemo1", {86, 56, 387, 201}, {}},
    {"GroupBox2", "GroupBox4", {512, 472, 553, 273}, QStringLiteral("Исполнители")},
    {"DBGrid3", "DBGrid6", {16, 24, 289, 233}, {}},
    {"Button2", "Button4", {312, 112, 33, 25}, QStringLiteral("<<")},
    {"Button1", "Button3", {312, 144, 33, 25}, QStringLiteral(">>")},
    {"DBGrid2", "DBGrid5", {352, 24, 185, 233}, {}},
};

// QAbstractButton covers both push buttons and check boxes. Grids, navigators and edit boxes fall
// through to an empty string, which matches the empty captions in kControls.
QString captionOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return shownCaption(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return shownCaption(button->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return shownCaption(group->title());
    return {};
}

TEST_F(MainWindowTest, EveryControlHasItsPlaceAndCaptionOnBothTabs) {
    for (const Placed& placed : kControls) {
        for (const char* name : {placed.incoming, placed.outgoing}) {
            SCOPED_TRACE(name);
            QWidget* widget = control(name);
            // control() has already recorded the failure; skipping here lets the remaining names
            // be checked.
            if (!widget)
                continue;
            EXPECT_EQ(widget->geometry(), placed.geometry);
            EXPECT_EQ(captionOf(widget), placed.caption);
            // This compares pointers, not text: the loop's name is a copy of one of the entry's
            // two pointers. It holds as long as the two names of an entry differ.
            bool onIncoming = name == placed.incoming;
            EXPECT_TRUE((onIncoming ? Form1->TabSheet1 : Form1->TabSheet2)->isAncestorOf(widget));
        }
    }
    EXPECT_FALSE(Form1->CheckBox1->isChecked());
    EXPECT_FALSE(Form1->CheckBox2->isChecked());
    EXPECT_TRUE(Form1->Edit1->text().isEmpty());
}

TEST_F(MainWindowTest, EveryControlFitsInsideItsParent) {
    for (int tab = 0; tab < 2; ++tab) {
        // A tab's page takes its size when it is first shown.
        Form1->PageControl1->setCurrentIndex(tab);
        for (const Placed& placed : kControls) {
            const char* name = tab == 0 ? placed.incoming : placed.outgoing;
            QWidget* widget = control(name);
            // The parent's rect() starts at (0, 0) in the same coordinates that geometry() uses,
            // so the two compare directly. GroupBox2, for example, needs a parent at least 512 +
            // 553 = 1065 wide and 472 + 273 = 745 high.
            EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry())) << name;
        }
    }
}

TEST_F(MainWindowTest, ControlsAreBoundToTheirDataSourcesAndFields) {
    struct Binding {
        DBGrid* grid;
        Dataset* dataset;
    };
    // DBGrid2 and DBGrid5 share the one list of makers, while each register and its assignments
    // have a dataset per tab.
    const Binding grids[] = {
        {Form1->DBGrid1, &DM->ADOTableVhod},       {Form1->DBGrid2, &DM->ADOTableMakers},
        {Form1->DBGrid3, &DM->ADOTableVhodMakers}, {Form1->DBGrid4, &DM->ADOTableVihod},
        {Form1->DBGrid5, &DM->ADOTableMakers},     {Form1->DBGrid6, &DM->ADOTableVihodMakers},
    };
    for (const Binding& binding : grids)
        EXPECT_EQ(binding.grid->dataset(), binding.dataset) << binding.grid->objectName().toStdString();
    EXPECT_EQ(Form1->DBNavigator1->dataset(), &DM->ADOTableVhod);
    EXPECT_EQ(Form1->DBNavigator2->dataset(), &DM->ADOTableVihod);
    // The edit box is checked by what it shows, the subject of the outgoing register's current
    // document, which proves both its dataset and its field.
    EXPECT_EQ(Form1->DBEdit1->text(), QStringLiteral("Ответ"));
}

TEST_F(MainWindowTest, GridColumnsHaveTheirTitlesAndWidths) {
    struct Column {
        QString title;
        int width; ///< 0: the field's default
    };
    // A failed ASSERT returns from the lambda only, so a wrong column count protects the indexing
    // below and the other grids are still checked. A width of 0 in the expectation asks just that
    // the column be wide enough for its title.
    auto check = [](DBGrid* grid, const std::vector<Column>& expected) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_EQ(grid->model()->columnCount(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            int column = static_cast<int>(i);
            EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString(), expected[i].title);
            if (expected[i].width > 0)
                EXPECT_EQ(grid->columnWidth(column), expected[i].width) << i;
            else
                EXPECT_GE(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(expected[i].title))
                    << "a default width still shows the title";
        }
    };
    std::vector<Column> documents = {{"Номер", 0},         {"Дата контроля", 80}, {"Дата", 80},
                                     {"Тема", 200},        {"Носитель", 90},      {"Тип документа", 80},
                                     {"Отправитель", 200}, {"Местонахождение", 0}};
    // Both registers start from the same eight columns and differ in the ninth, the link to a
    // document of the other register.
    std::vector<Column> incoming = documents, outgoing = documents;
    incoming.push_back({"На исходящее", 80});
    outgoing.push_back({"На входящее", 64});
    check(Form1->DBGrid1, incoming);
    check(Form1->DBGrid4, outgoing);
    for (DBGrid* grid : {Form1->DBGrid3, Form1->DBGrid6})
        check(grid, {{"ФИО исполнителя", 0}, {"Дата", 60}, {"Выполнено", 64}});
    for (DBGrid* grid : {Form1->DBGrid2, Form1->DBGrid5})
        check(grid, {{"ФИО исполнителя", 200}});
}

TEST_F(MainWindowTest, ColumnWidthsSurviveTheReopenAfterASave) {
    DBGrid* grid = Form1->DBGrid1;
    // Column 3 is «Тема», 200 wide by design, so a width of 250 after the reopen can only be the
    // user's. Column 1 is left alone and must still have its designed 80.
    grid->horizontalHeader()->resizeSection(3, 250);
    DM->ADOTableVhod.edit();
    DM->ADOTableVhod.fieldByName("tema").setString("Сохранить");
    DM->ADOTableVhod.post();
    EXPECT_EQ(grid->columnWidth(3), 250) << "the user's width";
    EXPECT_EQ(grid->columnWidth(1), 80);
}

TEST_F(MainWindowTest, FocusMovesInTheDesignedOrderOnEachTab) {
    struct Tab {
        QWidget* sheet;
        std::vector<const char*> order;
    };
    // Focus does not go from left to right: DBGrid2, at x 352, comes before DBGrid3, at x 16. A
    // control moved or added needs its place in these lists as well as in kControls.
    const Tab tabs[] = {
        {Form1->TabSheet1,
         {"DBGrid1", "DBNavigator1", "DBEdit2", "DBMemo2", "DBGrid2", "DBGrid3", "Button1", "Button2", "CheckBox2",
          "Edit1", "Button5"}},
        {Form1->TabSheet2,
         {"DBGrid4", "DBNavigator2", "DBEdit1", "DBMemo1", "DBGrid5", "DBGrid6", "Button3", "Button4", "CheckBox1",
          "Edit2", "Button6"}},
    };
    for (const Tab& tab : tabs) {
        // The sheet has to be the current one, as the search below passes over controls that are
        // not visible.
        Form1->PageControl1->setCurrentWidget(tab.sheet);
        // Ask the window for each next stop, as Tab does; the grids keep Tab for their cells.
        control(tab.order[0])->setFocus();
        for (size_t i = 1; i < tab.order.size(); ++i) {
            QWidget* next = QApplication::focusWidget()->nextInFocusChain();
            // The focus chain also holds widgets that Tab passes by, such as labels and the pages
            // of the hidden tab. The chain is a ring, so the search ends as long as one widget in
            // it qualifies.
            while (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled())
                next = next->nextInFocusChain();
            EXPECT_EQ(next->objectName(), QLatin1String(tab.order[i])) << "after " << tab.order[i - 1];
            // The next step starts from the widget found, not the one expected, so one control out
            // of order can bring failures for those after it too.
            next->setFocus();
        }
    }
}

TEST_F(MainWindowTest, ToolTipsOnlyOnTheAssignmentButtons) {
    std::map<QString, QString> tips;
    for (QWidget* widget : Form1->findChildren<QWidget*>())
        if (!widget->toolTip().isEmpty())
            tips[widget->objectName()] = widget->toolTip();
    std::map<QString, QString> expected = {
        {"Button1", "Удалить"}, {"Button2", "Добавить"}, {"Button3", "Удалить"}, {"Button4", "Добавить"}};
    // The whole maps are compared, so a tool tip on any other widget fails the test just as a
    // missing one does.
    EXPECT_EQ(tips, expected);
}

TEST_F(MainWindowTest, AltAndALabelsLetterMovesTheFocusToItsControlOnEitherTab) {
    struct Case {
        QWidget* sheet;
        QChar letter;
        QWidget* control;
    };
    // Both tabs use the same four letters, so each letter must reach the control on the tab that
    // is showing.
    const Case cases[] = {
        {Form1->TabSheet1, u'н', Form1->Edit1},   {Form1->TabSheet1, u'т', Form1->DBEdit2},
        {Form1->TabSheet1, u'д', Form1->DBMemo2}, {Form1->TabSheet1, u'ф', Form1->CheckBox2},
        {Form1->TabSheet2, u'н', Form1->Edit2},   {Form1->TabSheet2, u'т', Form1->DBEdit1},
        {Form1->TabSheet2, u'д', Form1->DBMemo1}, {Form1->TabSheet2, u'ф', Form1->CheckBox1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        Form1->PageControl1->setCurrentWidget(c.sheet);
        // Focus is put on the tab control first, so a letter that does nothing cannot pass on the
        // focus left by the case before.
        Form1->PageControl1->setFocus();
        pressMnemonic(Form1, c.letter);
        EXPECT_EQ(QApplication::focusWidget(), c.control);
    }
    // The filter's label reaches its check box without toggling it (a click would); Space then toggles it.
    QTest::qWait(300);
    // Qt animates a click made by a mnemonic and toggles the box only at the release, about a
    // tenth of a second later. Without the wait above, an unwanted toggle would be missed here.
    for (QCheckBox* box : {Form1->CheckBox1, Form1->CheckBox2})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(DM->ADOTableVhod.filterText(), "");
    EXPECT_EQ(DM->ADOTableVihod.filterText(), "");
    // The last case left the outgoing tab showing, and CheckBox1 is on it, so the filter is
    // expected on ADOTableVihod.
    QTest::keyClick(Form1->CheckBox1, Qt::Key_Space);
    EXPECT_TRUE(Form1->CheckBox1->isChecked());
    EXPECT_EQ(DM->ADOTableVihod.filterText(), kNotDoneFilter);
}

TEST_F(MainWindowTest, AltAndAMenuItemsLetterRunsIt) {
    bool referenceListsShown = false;
    // The callback is queued before Alt+С is pressed because it has to run during that call: the
    // flag is read straight after it, with no wait. It waits for SpravForm to become active and
    // then closes it with Alt+Ы.
    QTimer::singleShot(0, [&] {
        referenceListsShown = QTest::qWaitForWindowActive(SpravForm);
        pressMnemonic(SpravForm, u'ы');
    });
    pressMnemonic(Form1, u'с');
    EXPECT_TRUE(referenceListsShown) << "Alt+С: Справочники";
    EXPECT_FALSE(SpravForm->isVisible()) << "Alt+Ы: its Выход";

    // A window's mnemonics work only while it is active, so the main window is activated again.
    // The same letter closed SpravForm above, and now it must reach this window's own item.
    showActive(Form1);
    pressMnemonic(Form1, u'ы');
    EXPECT_FALSE(Form1->isVisible()) << "Alt+Ы: Выход";
}

TEST_F(MainWindowTest, SwitchingTabsKeepsEachRegistersCurrentRowAndNumberBox) {
    clickCell(Form1->DBGrid1, 2, 0);
    // The text is only put in the box and no search is run, so the current row and the box's text
    // are kept independently of each other.
    Form1->Edit1->setText(QStringLiteral("3"));
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet1);
    EXPECT_EQ(DM->ADOTableVhod.currentIndex(), 2);
    EXPECT_EQ(Form1->DBGrid1->currentIndex().row(), 2);
    EXPECT_EQ(Form1->Edit1->text(), QStringLiteral("3"));
}

} // namespace
} // namespace docreg::test
