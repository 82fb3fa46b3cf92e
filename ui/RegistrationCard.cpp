// The card window: its tabs, its navigator, and which register and document it follows.
#include "ui/RegistrationCard.h"

#include "store/Unit3.h"
#include "ui/CardForm.h"
#include "ui/DBNavigator.h"
#include "ui/ErrorGuard.h"
#include "ui/FormFont.h"
#include "workflow/RegisterSide.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace docreg {
namespace {

// Builds one window over both registers and keeps its tabs told which document is current. Index 0
// is the incoming register and 1 the outgoing one, in kTables, in the pages of `requisites` and in
// registers_ alike, so the order must stay the same in all three. showFor() picks the register
// through table_, which documentNumber() and the Escape key read too. Dataset events queue a call
// of tellTabs(), which passes a document on just when it differs from told_.
const char* const kTables[] = {"vhod", "vihod"};
const QSize kNavigatorSize(240, 25);

const RegisterSide& sideOfTable(const std::string& table) {
    return RegisterSide::of(table == kTables[0]);
}

DataSource* registerSource(TDM& dm, bool incoming) {
    return dm.findDataSource(incoming ? "DataSourceVhod" : "DataSourceVihod");
}

} // namespace

RegistrationCard::RegistrationCard(TDM& dm, QWidget* parent) : QWidget(parent, Qt::Window), dm_(dm) {
    setObjectName(QStringLiteral("RegistrationCard"));
    setWindowTitle(QStringLiteral("Регистрационная карточка"));
    setFont(formFont());

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("CardTabs"));
    requisites = new QStackedWidget;
    requisites->setObjectName(QStringLiteral("Requisites"));
    for (size_t i = 0; i < std::size(kTables); ++i) {
        DataSource* source = registerSource(dm_, i == 0);
        requisites->addWidget(buildCardForm(source, kTables[i], cardGroups(kTables[i])));
        registers_[i].setHandler([this, i](DatasetEvent) {
            // Events of the other register, or while the card is hidden, are dropped; showFor()
            // tells the tabs itself when the card comes up. The flag folds a burst of events into
            // one call: three events in one operation queue a single tellTabs().
            if (table_ == kTables[i] && isVisible() && !tellingQueued_) {
                // The event comes from inside the dataset's own operation; the tabs read once it is over.
                tellingQueued_ = true;
                // With `this` as the timer's context, a queued call is dropped if the card is
                // destroyed first.
                QTimer::singleShot(0, this, [this] {
                    tellingQueued_ = false;
                    tellTabs();
                });
            }
        });
        registers_[i].setDataSource(source);
    }
    tabs->addTab(requisites, QStringLiteral("&Реквизиты"));

    navigator = new DBNavigator(this);
    navigator->setObjectName(QStringLiteral("CardNavigator"));
    // The size of the main window's navigators, its pictures drawn for it.
    navigator->setFixedSize(kNavigatorSize);
    closeButton = new QPushButton(QStringLiteral("&Закрыть"), this);
    closeButton->setObjectName(QStringLiteral("CardClose"));
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(navigator);
    bottom->addStretch();
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(bottom);

    // The makers' tabs come after "Реквизиты". told_ is still empty here, so none is told a
    // document until the card is first shown.
    for (const CardTabMaker& make : cardTabMakers())
        addTab(make(dm_));
}

RegistrationCard::~RegistrationCard() = default;

void RegistrationCard::addTab(CardTab* tab) {
    tabs->addTab(tab, tab->title());
    cardTabs_.push_back(tab);
    // Told at once when the card shows a document already.
    if (told_)
        tab->showDocument(told_->first, told_->second);
}

void RegistrationCard::showFor(const RegisterSide& side) {
    // Set before anything else, because the event handlers, documentNumber() and keyPressEvent()
    // all find the register through table_.
    table_ = kTables[side.isIncoming() ? 0 : 1];
    requisites->setCurrentIndex(side.isIncoming() ? 0 : 1);
    navigator->setDataSource(registerSource(dm_, side.isIncoming()));
    show();
    raise();
    activateWindow();
    // Called directly, as switching from one register to the other need not move a row in either.
    tellTabs();
}

std::optional<int64_t> RegistrationCard::documentNumber() const {
    Dataset& documents = sideOfTable(table_).registerDataset(dm_);
    if (!documents.active() || documents.isEmpty() || documents.state() == DatasetState::Insert)
        return std::nullopt;
    Value number = documents.fieldByName("number").value();
    if (!number.isInteger())
        return std::nullopt;
    return number.asInteger();
}

void RegistrationCard::tellTabs() {
    // The table is part of the comparison, since both registers can hold the same number: going
    // from "vhod" 7 to "vihod" 7 tells the tabs, while a second event for "vhod" 7 does not.
    std::pair<std::string, std::optional<int64_t>> shown{table_, documentNumber()};
    if (told_ == shown)
        return;
    // Recorded before the tabs are told, so a call that comes back here from a tab for the same
    // document returns at once.
    told_ = shown;
    for (CardTab* tab : cardTabs_)
        tab->showDocument(shown.first, shown.second);
}

void RegistrationCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    Dataset& documents = sideOfTable(table_).registerDataset(dm_);
    // Any state but Browse counts as an edit to cancel, and the card stays open after it. It takes
    // a second Escape to close the card.
    if (documents.active() && documents.state() != DatasetState::Browse)
        guard([&] { documents.cancel(); });
    else
        close();
}

} // namespace docreg
