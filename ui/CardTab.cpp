// The card's tabs after "Реквизиты": each module with a tab of its own appends its maker here.
#include "ui/CardTab.h"

#include "ui/DocumentFilesView.h"

namespace docreg {

std::vector<CardTabMaker> cardTabMakers() {
    return {
        [](TDM& dm) -> CardTab* { return new DocumentFilesView(dm); },
    };
}

} // namespace docreg
