// The report windows: a report's table with its title, printed through a preview or saved as PDF, XLSX
// or CSV; the executors' load with the period it counts done assignments in.
#pragma once

#include "reports/ExecutorLoadReport.h"
#include "reports/Report.h"

#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QPrinter;
class QPushButton;
class QTableView;

namespace docreg {

class Connection;
class ReportTableModel;
class TDM;

/// The database the reports read: `dm`'s connection; an error when it is not connected.
Connection& reportConnection(TDM& dm);

/// A window that shows one report, computed afresh each time it is refreshed. An error while computing shows in
/// the error box and leaves the window empty.
class ReportWindow : public QDialog {
    Q_OBJECT
public:
    /// "Печать…": the print preview of the report, A4 landscape unless the user chooses otherwise.
    void printReport();
    /// Paints the report on `printer`, as the preview and its printing ask: a long report with its progress and
    /// "Отмена", which drops the job and a file printed to, and says nothing.
    void paintPreview(QPrinter* printer);
    /// "Сохранить…": asks for a file and saves the report shown there as PDF, XLSX or CSV, by the type chosen; the
    /// XLSX and the CSV with the report's columns that the window does not show.
    void saveReport();
    /// Computes the report again and shows it.
    void refresh();
    /// The report as last computed, with the columns the window does not show.
    const ReportTable& report() const;

    QLabel* titleLabel;
    QTableView* table;
    QPushButton* printButton;
    QPushButton* saveButton;
    QPushButton* closeButton;
    int printProgressAfterMs; ///< how long a print goes on before its progress shows

protected:
    /// The report reads `dm`'s database, which must outlive the window; `today` gives the day it is made on.
    ReportWindow(TDM& dm, QWidget* parent, const QString& objectName, std::function<DateTime()> today);
    virtual Report buildReport(const DateTime& today) = 0;
    /// Where a window puts controls of its own, above the table.
    QWidget* controlsArea() const { return controls_; }

    TDM& dm_;

private:
    std::function<DateTime()> today_;
    ReportTable report_;
    ReportTableModel* model_; ///< the report's columns that the window shows
    QWidget* controls_;
};

/// "Просроченные документы".
class OverdueReportWindow : public ReportWindow {
    Q_OBJECT
public:
    OverdueReportWindow(TDM& dm, QWidget* parent, std::function<DateTime()> today);

protected:
    Report buildReport(const DateTime& today) override;
};

/// "Нагрузка исполнителей", over the period chosen in the window: this month when it first opens.
class ExecutorLoadWindow : public ReportWindow {
    Q_OBJECT
public:
    ExecutorLoadWindow(TDM& dm, QWidget* parent, std::function<DateTime()> today);
    /// Sets the period to the month of today; done when the window opens for the first time.
    void showThisMonth(const DateTime& today);

    QDateEdit* fromDate;
    QDateEdit* toDate;
    QPushButton* showButton; ///< "Показать": the report for the period as now chosen

protected:
    Report buildReport(const DateTime& today) override;

private:
    bool periodChosen_ = false;
};

} // namespace docreg
