// The reports menu's items and what they open.
#include "ui/ReportsMenu.h"

#include "reports/RegisterExport.h"
#include "store/Unit3.h"
#include "ui/ErrorGuard.h"
#include "ui/FieldFormat.h"
#include "ui/MessageBox.h"
#include "ui/ReportFiles.h"
#include "ui/ReportWindow.h"
#include "ui/SaveFileDialog.h"
#include "ui/WaitCursor.h"
#include "ui/WriteProgress.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace docreg {
namespace {

// Puts the reports menu into the main window and runs its three items. The two report windows are
// created on first use and kept, and each opening goes through showWindow, which recomputes the
// report before showing and raising the window. The export opens no report window: it asks for a
// file, writes the active register's rows into it through a progress wrapper and tells the user
// the count.
void showWindow(ReportWindow* window) {
    window->refresh();
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

ReportsMenu::ReportsMenu(TDM& dm, QMainWindow* window, QAction* before, std::function<DateTime()> today,
                         std::function<const RegisterSide&()> activeSide)
    : QObject(window), exportProgressAfterMs(kWriteProgressShowAfterMs), dm_(dm), window_(window),
      today_(std::move(today)), activeSide_(std::move(activeSide)) {
    menu = new QMenu(QStringLiteral("&Отчёты"), window);
    menu->setObjectName(QStringLiteral("ReportsMenu"));
    window->menuBar()->insertMenu(before, menu);
    overdueReportAction = menu->addAction(QStringLiteral("&Просроченные документы"));
    overdueReportAction->setObjectName(QStringLiteral("OverdueReportAction"));
    loadReportAction = menu->addAction(QStringLiteral("&Нагрузка исполнителей"));
    loadReportAction->setObjectName(QStringLiteral("LoadReportAction"));
    menu->addSeparator();
    exportRegisterAction = menu->addAction(QStringLiteral("&Экспорт реестра…"));
    exportRegisterAction->setObjectName(QStringLiteral("ExportRegisterAction"));
    connectHandler(overdueReportAction, &QAction::triggered, this, &ReportsMenu::showOverdueReport);
    connectHandler(loadReportAction, &QAction::triggered, this, &ReportsMenu::showLoadReport);
    connectHandler(exportRegisterAction, &QAction::triggered, this, &ReportsMenu::exportRegister);
}

void ReportsMenu::showOverdueReport() {
    // The window is a child of window_, and closing it only hides it, so the pointer stays valid
    // for the next click.
    if (!overdueWindow)
        overdueWindow = new OverdueReportWindow(dm_, window_, today_);
    showWindow(overdueWindow);
}

void ReportsMenu::showLoadReport() {
    if (!loadWindow)
        loadWindow = new ExecutorLoadWindow(dm_, window_, today_);
    showWindow(loadWindow);
}

void ReportsMenu::exportRegister() {
    // Asked on each export, so the tab active at the click decides which register is written.
    const RegisterSide& side = activeSide_();
    Dataset& documents = side.registerDataset(dm_);
    // The not-done filter is the only text the register's filter takes.
    bool notDoneOnly = !documents.filterText().empty();
    QString name = side.isIncoming() ? QStringLiteral("Входящие") : QStringLiteral("Исходящие");
    if (notDoneOnly)
        name += QStringLiteral(" — невыполненные");
    SaveFileDialog::Answer answer = SaveFileDialog::ask(
        window_, {QStringLiteral("Экспорт реестра"), name + QStringLiteral(".xlsx"), {xlsxFilter(), csvFilter()}});
    if (answer.file.isEmpty())
        return;
    // Declared outside the block, whose end drops the wait cursor before the message box appears.
    int64_t rows = 0;
    {
        WaitCursor wait;
        Report report = registerExport(reportConnection(dm_), side, notDoneOnly, shownDateFormat());
        // Rows pass through the wrapper as writeSheetFile takes them, so a cancel surfaces as
        // WriteCancelled from the call below.
        report.rows =
            withWriteProgress(std::move(report.rows), QStringLiteral("Экспорт реестра"), exportProgressAfterMs);
        try {
            rows = writeSheetFile(report, answer.file.toStdString(), sheetFormatOfFilter(answer.filter));
        } catch (const WriteCancelled&) {
            // The clerk's own choice, not an error: the file is only put in place once whole, so it stays as it
            // was, and nothing is said.
            return;
        }
    }
    // Reached only after a completed write. The file path is inserted last, so a %1 or %2 within
    // it is not taken for a placeholder; with 12 rows the first line reads «Документов в файле:
    // 12.»
    MessageBox::show(window_,
                     {QMessageBox::Information, QStringLiteral("Экспорт реестра"),
                      QStringLiteral("Документов в файле: %1.\n%2").arg(rows).arg(answer.file), QMessageBox::Ok},
                     QMessageBox::Ok);
}

} // namespace docreg
