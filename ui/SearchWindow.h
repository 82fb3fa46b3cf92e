// The text search's window: a line for the words, the documents of both registers it finds (the newest or the best
// matches first) with the matched words of each subject marked; Enter or a double click shows that document in the
// main window.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace docreg {

class MarkedWordsDelegate;
class ReportTableModel;
class TDM;

class SearchWindow : public QDialog {
    Q_OBJECT
public:
    /// Searches `dm`'s database, which must outlive the window; `show` makes a found document (of the incoming
    /// register or not, its number) current in the main window.
    SearchWindow(TDM& dm, QWidget* parent, std::function<void(bool incoming, int64_t number)> show);

    /// "Найти": searches for the words typed, in the order chosen. A query that cannot be searched says why in the
    /// status line and leaves the list empty.
    void search();
    /// Enter or a double click in the list: shows the selected document in the main window.
    void showSelected();

    QLineEdit* wordsBox;
    QPushButton* findButton;
    QComboBox* orderBox;
    QTableView* results;
    QLabel* statusLabel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDM& dm_;
    std::function<void(bool, int64_t)> show_;
    ReportTableModel* model_;
    MarkedWordsDelegate* marks_;
};

} // namespace docreg
