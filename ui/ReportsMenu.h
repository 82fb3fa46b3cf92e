// The main window's menu "Отчёты": the overdue documents, the executors' load, and the export of the register
// on the active tab.
#pragma once

#include "workflow/RegisterSide.h"

#include <QObject>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace docreg {

class ExecutorLoadWindow;
class OverdueReportWindow;
class TDM;

class ReportsMenu : public QObject {
    Q_OBJECT
public:
    /// Puts the menu into `window`'s menu bar before `before`. The reports read `dm`, which must outlive the menu;
    /// `today` gives the reports' day; `activeSide` the register of the active tab.
    ReportsMenu(TDM& dm, QMainWindow* window, QAction* before, std::function<DateTime()> today,
                std::function<const RegisterSide&()> activeSide);

    /// "Просроченные документы": the window, computed afresh.
    void showOverdueReport();
    /// "Нагрузка исполнителей": the window, computed afresh for the period it shows.
    void showLoadReport();
    /// "Экспорт реестра…": the active tab's register with its grid's columns and its filter as it stands, into the
    /// XLSX or CSV file the user names; says how many documents went into the file.
    void exportRegister();

    QMenu* menu;
    QAction* overdueReportAction;
    QAction* loadReportAction;
    QAction* exportRegisterAction;
    /// Made when first asked for, then kept: each keeps its place and, for the load, its period.
    OverdueReportWindow* overdueWindow = nullptr;
    ExecutorLoadWindow* loadWindow = nullptr;
    /// How long an export goes on before its progress shows (kWriteProgressShowAfterMs).
    int exportProgressAfterMs;

private:
    TDM& dm_;
    QMainWindow* window_;
    std::function<DateTime()> today_;
    std::function<const RegisterSide&()> activeSide_;
};

} // namespace docreg
