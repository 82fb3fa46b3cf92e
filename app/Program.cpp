// Creating and destroying the program's objects in their order.
#include "app/Program.h"

#include "store/Unit3.h"
#include "ui/ErrorGuard.h"
#include "ui/JetFileReader.h"
#include "ui/LiveRefresh.h"
#include "ui/ReadProgressDialog.h"
#include "ui/ReconnectionNotice.h"
#include "ui/RightsLimits.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"
#include "ui/WaitProgressDialog.h"

#include <QApplication>

namespace docreg {

Program::Program() {
    // The windows are made over the data module, which connects and opens once they exist.
    dm_ = std::make_unique<TDM>();
    form1_ = std::make_unique<TForm1>(*dm_);
    Form1 = form1_.get();
    spravForm_ = std::make_unique<TSpravForm>(*dm_);
    SpravForm = spravForm_.get();
    readProgress_ = std::make_unique<ReadProgressDialog>();
    dm_->setReadProgress(readProgress_.get());
    waitProgress_ = std::make_unique<WaitProgressDialog>();
    dm_->ADOConnection1.setWaitObserver(waitProgress_.get());
    DM = dm_.get();
    dm_->ADOConnection1.setJetReader(jetFileReader());
    guard([this] { dm_->DataModuleCreate(); });
    limitActionsToRights(*form1_, *dm_);
    watchReconnections(dm_.get());
    selectDateForm_ = std::make_unique<TSelectDateForm>();
    SelectDateForm = selectDateForm_.get();
    // Another desk's files show in the card whatever options.ini says; its rows only when it asks for them.
    if (dm_->ADOConnection1.connected())
        guard([this] { liveRefresh_ = std::make_unique<LiveRefresh>(*dm_, readLiveRefresh()); });
}

Program::~Program() {
    watchReconnections(nullptr);
    SelectDateForm = nullptr;
    DM = nullptr;
    SpravForm = nullptr;
    Form1 = nullptr;
}

int Program::run() {
    form1_->show();
    return QApplication::exec();
}

} // namespace docreg
