// The record navigator: ten picture buttons acting on one data source.
#pragma once

#include "ui/DataLink.h"

#include <QWidget>

#include <array>

class QToolButton;

namespace docreg {

/// first, prior, next, last, insert, delete, edit, post, cancel, refresh, in this order and without tool tips but on a
/// button that the data source keeps disabled (see DataSource::limitChanges), saying why.
/// Each button is enabled when the dataset's state allows its action; delete asks "Delete record?" first; after
/// insert and edit the first control of the data source that can (an editable grid on the screen) takes the
/// keyboard, so that typing goes into the row.
/// One stop in the focus chain: Left and Right pick a button, Space presses it.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int kButtonCount = 10;

    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    Dataset* dataset() const { return link_.dataset(); }
    QToolButton* button(Button which) const { return buttons_[which]; }

    /// Runs the button's action as a click does.
    void click(Button which);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void act(Button which);
    void updateButtons();
    void stepSelection(int direction);
    void placeFocusMarker();

    DataLink link_;
    std::array<QToolButton*, kButtonCount> buttons_{};
    int selected_ = First;
    QWidget* focusMarker_; ///< drawn over the selected button while the navigator has the focus
};

} // namespace docreg
