// The navigator's buttons, their actions and when they are enabled.
#include "ui/DBNavigator.h"

#include "ui/ErrorGuard.h"
#include "ui/Glyphs.h"
#include "ui/MessageBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QToolButton>

namespace docreg {

namespace {

const char* const kButtonNames[DBNavigator::kButtonCount] = {"First",  "Prior", "Next", "Last",   "Insert",
                                                             "Delete", "Edit",  "Post", "Cancel", "Refresh"};
const Glyph kButtonGlyphs[DBNavigator::kButtonCount] = {Glyph::First,  Glyph::Prior,  Glyph::Next, Glyph::Last,
                                                        Glyph::Insert, Glyph::Delete, Glyph::Edit, Glyph::Post,
                                                        Glyph::Cancel, Glyph::Refresh};

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(kButtonNames[i]));
        button->setIcon(glyphIcon(kButtonGlyphs[i]));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(false);
        connect(button, &QToolButton::clicked, this, [this, i] { click(static_cast<Button>(i)); });
        buttons_[i] = button;
    }
    // The buttons cover the navigator, so the focus frame is a child of its own above them.
    focusMarker_ = new QWidget(this);
    focusMarker_->setAttribute(Qt::WA_TransparentForMouseEvents);
    focusMarker_->installEventFilter(this);
    focusMarker_->hide();
    link_.setHandler([this](DatasetEvent) { updateButtons(); });
    updateButtons();
}

void DBNavigator::setDataSource(DataSource* source) {
    link_.setDataSource(source);
    updateButtons();
}

void DBNavigator::resizeEvent(QResizeEvent*) {
    // The buttons share the width evenly, the last ones taking the pixels left over.
    int x = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        int right = width() * (i + 1) / kButtonCount;
        buttons_[i]->setGeometry(x, 0, right - x, height());
        x = right;
    }
    placeFocusMarker();
}

void DBNavigator::placeFocusMarker() {
    focusMarker_->setGeometry(buttons_[selected_]->geometry().adjusted(3, 3, -3, -3));
    focusMarker_->raise();
}

void DBNavigator::click(Button which) {
    if (!buttons_[which]->isEnabled())
        return;
    guard([&] { act(which); });
    // An open that failed (a reopen after a save, or by Refresh) tells the listeners nothing more than the close
    // before it: the buttons are set for what the action left.
    updateButtons();
}

void DBNavigator::act(Button which) {
    DataSource& source = *link_.dataSource();
    Dataset& data = source.dataset();
    // A cell being typed in is part of the row: saved or moved off with it, but not kept by cancel or delete.
    if (which != Cancel && which != Delete && !source.updateRecord())
        return;
    switch (which) {
    case First:
        return data.first();
    case Prior:
        return data.prior();
    case Next:
        return data.next();
    case Last:
        return data.last();
    case Insert:
        data.insert();
        return source.giveInput();
    case Delete:
        if (MessageBox::confirmDelete(this))
            data.deleteRecord();
        return;
    case Edit:
        data.edit();
        return source.giveInput();
    case Post:
        return data.post();
    case Cancel:
        return data.cancel();
    case Refresh:
        return data.active() ? data.refresh() : data.open();
    }
}

void DBNavigator::updateButtons() {
    bool active = link_.active();
    Dataset* data = dataset();
    DatasetState state = active ? data->state() : DatasetState::Inactive;
    bool editing = state == DatasetState::Edit || state == DatasetState::Insert;
    int rows = active ? data->recordCount() : 0;
    int row = active ? data->currentIndex() : -1;
    bool canGoUp = active && (state == DatasetState::Insert ? rows > 0 : row > 0);
    bool canGoDown = active && (state == DatasetState::Insert ? rows > 0 : row >= 0 && row < rows - 1);
    // A register a failed read left closed can be read again.
    bool reopenable = active || (data && data->openFailed());
    bool enabled[kButtonCount] = {
        canGoUp,                         // First
        canGoUp,                         // Prior
        canGoDown,                       // Next
        canGoDown,                       // Last
        active,                          // Insert
        active && (rows > 0 || editing), // Delete
        active && !editing && rows > 0,  // Edit
        editing,                         // Post
        editing,                         // Cancel
        reopenable,                      // Refresh
    };
    // What the data source does not let the user change stays disabled, saying why.
    DataSource::Changes allowed = link_.dataSource() ? link_.dataSource()->allowedChanges() : DataSource::Changes::All;
    bool limited[kButtonCount] = {};
    if (allowed != DataSource::Changes::All)
        limited[Delete] = limited[Edit] = true;
    if (allowed == DataSource::Changes::None)
        limited[Insert] = limited[Post] = true;
    if (allowed == DataSource::Changes::NewRowsOnly)
        limited[Post] = state == DatasetState::Edit;
    for (int i = 0; i < kButtonCount; ++i) {
        buttons_[i]->setEnabled(enabled[i] && !limited[i]);
        buttons_[i]->setToolTip(limited[i] ? link_.limitReason() : QString());
    }
}

void DBNavigator::stepSelection(int direction) {
    selected_ = (selected_ + direction + kButtonCount) % kButtonCount;
    placeFocusMarker();
}

void DBNavigator::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        return stepSelection(-1);
    case Qt::Key_Right:
        return stepSelection(1);
    case Qt::Key_Space:
        return click(static_cast<Button>(selected_));
    default:
        QWidget::keyPressEvent(event);
    }
}

void DBNavigator::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    placeFocusMarker();
    focusMarker_->show();
}

void DBNavigator::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    focusMarker_->hide();
}

bool DBNavigator::eventFilter(QObject* watched, QEvent* event) {
    if (watched != focusMarker_ || event->type() != QEvent::Paint)
        return QWidget::eventFilter(watched, event);
    QPainter painter(focusMarker_);
    QStyleOptionFocusRect option;
    option.initFrom(focusMarker_);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, focusMarker_);
    return true;
}

} // namespace docreg
