// The main window's menu "Поиск": the text search's window, and the showing of a document it found on its tab.
#pragma once

#include <QObject>

#include <cstdint>

class QAction;
class QMenu;

namespace docreg {

class SearchWindow;
class TDM;
class TForm1;

class SearchMenu : public QObject {
    Q_OBJECT
public:
    /// Puts the menu into `form`'s menu bar before `before`; the search reads `dm`, which must outlive the menu.
    SearchMenu(TDM& dm, TForm1& form, QAction* before);

    /// "Поиск по тексту…" (Ctrl+F): the search window, made when first asked for, then kept with what it found.
    void showSearchWindow();
    /// Makes the document current on its tab of the main window and brings that window up; where the not-done
    /// filter hid the document, the filter is switched off (its check box cleared) and a box says so, as it says of
    /// a document no longer there.
    void showDocument(bool incoming, int64_t number);

    QMenu* menu;
    QAction* searchAction;
    SearchWindow* searchWindow = nullptr;

private:
    TDM& dm_;
    TForm1& form_;
};

} // namespace docreg
