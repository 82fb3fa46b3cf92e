// The card's tabs after "Реквизиты": each module with a tab of its own appends its maker here.
#include "ui/CardTab.h"

#include "ui/DocumentFilesView.h"
#include "ui/DocumentHistoryView.h"

namespace docreg {

std::vector<CardTabMaker> cardTabMakers() {
    return {
        [](TDM& dm) -> CardTab* { return new DocumentFilesView(dm); },
        [](TDM& dm) -> CardTab* { return new DocumentHistoryView(dm); },
    };
}

} // namespace docreg
