// Creating and destroying the program's objects in their order.
#include "app/Program.h"

#include "store/Unit3.h"
#include "ui/DataLink.h"
#include "ui/ErrorGuard.h"
#include "ui/LiveRefresh.h"
#include "ui/ReadProgressDialog.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"

#include <QApplication>

namespace docreg {

Program::Program() {
    form1_ = std::make_unique<TForm1>();
    Form1 = form1_.get();
    spravForm_ = std::make_unique<TSpravForm>();
    SpravForm = spravForm_.get();
    readProgress_ = std::make_unique<ReadProgressDialog>();
    dm_ = std::make_unique<TDM>();
    dm_->setReadProgress(readProgress_.get());
    DM = dm_.get();
    DataLink::setDataModule(DM);
    guard([] { DM->DataModuleCreate(); });
    selectDateForm_ = std::make_unique<TSelectDateForm>();
    SelectDateForm = selectDateForm_.get();
    if (DM->ADOConnection1.connected())
        guard([this] {
            if (readLiveRefresh())
                liveRefresh_ = std::make_unique<LiveRefresh>(*DM, *Form1);
        });
}

Program::~Program() {
    liveRefresh_.reset();
    SelectDateForm = nullptr;
    selectDateForm_.reset();
    // The windows' controls let go of the data sources before the module and its datasets go.
    DataLink::setDataModule(nullptr);
    DM = nullptr;
    dm_.reset();
    readProgress_.reset();
    SpravForm = nullptr;
    spravForm_.reset();
    Form1 = nullptr;
    form1_.reset();
}

int Program::run() {
    Form1->show();
    return QApplication::exec();
}

} // namespace docreg
