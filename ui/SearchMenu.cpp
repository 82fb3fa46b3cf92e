// The search menu's item, its window, and a found document shown on its tab.
#include "ui/SearchMenu.h"

#include "store/Unit3.h"
#include "ui/ErrorGuard.h"
#include "ui/MessageBox.h"
#include "ui/SearchWindow.h"
#include "ui/Unit1.h"
#include "workflow/FoundDocument.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace docreg {

// Adds the search menu to the main window and links the search window with the register tabs. The
// action opens the window, which calls showDocument back with the register and number of a hit;
// that switches to the right tab, makes the document current and shows a box only when the outcome
// needs explaining. The form is the parent of this object and of the search window.
SearchMenu::SearchMenu(TDM& dm, TForm1& form, QAction* before) : QObject(&form), dm_(dm), form_(form) {
    menu = new QMenu(QStringLiteral("&Поиск"), &form);
    menu->setObjectName(QStringLiteral("SearchMenu"));
    form.menuBar()->insertMenu(before, menu);
    searchAction = menu->addAction(QStringLiteral("Поиск по &тексту…"));
    searchAction->setObjectName(QStringLiteral("TextSearchAction"));
    searchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The application context lets Ctrl+F work from the program's other windows too, such as the
    // search window itself.
    searchAction->setShortcutContext(Qt::ApplicationShortcut);
    connectHandler(searchAction, &QAction::triggered, this, &SearchMenu::showSearchWindow);
}

void SearchMenu::showSearchWindow() {
    if (!searchWindow)
        searchWindow =
            new SearchWindow(dm_, &form_, [this](bool incoming, int64_t number) { showDocument(incoming, number); });
    // A window already open is brought forward with its hits; the old words are selected so that
    // typing replaces them.
    searchWindow->show();
    searchWindow->raise();
    searchWindow->activateWindow();
    searchWindow->wordsBox->setFocus();
    searchWindow->wordsBox->selectAll();
}

void SearchMenu::showDocument(bool incoming, int64_t number) {
    const RegisterSide& side = RegisterSide::of(incoming);
    form_.PageControl1->setCurrentWidget(incoming ? form_.TabSheet1 : form_.TabSheet2);
    FoundDocumentShown shown = makeFoundDocumentCurrent(dm_, side, number);
    QString tab = incoming ? QStringLiteral("«Входящие»") : QStringLiteral("«Исходящие»");
    form_.raise();
    form_.activateWindow();
    QString text;
    // setChecked does not emit clicked, the signal the form listens to, so clearing the box here
    // does not run the handler that would toggle the filter once more.
    if (shown == FoundDocumentShown::FilterSwitchedOff) {
        (incoming ? form_.CheckBox2 : form_.CheckBox1)->setChecked(false);
        text = QStringLiteral("Документ № %1 выполнен, а на вкладке %2 были видны только невыполненные. Флажок "
                              "«Только невыполненные» снят, чтобы показать документ.");
    } else if (shown == FoundDocumentShown::Gone) {
        text = QStringLiteral("Документа № %1 на вкладке %2 больше нет: его удалили на другом рабочем месте.");
    }
    if (!text.isEmpty())
        MessageBox::show(
            &form_,
            {QMessageBox::Information, QStringLiteral("Поиск по тексту"), text.arg(number).arg(tab), QMessageBox::Ok},
            QMessageBox::Ok);
}

} // namespace docreg
