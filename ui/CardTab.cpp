// The card's tabs after "Реквизиты": each module with a tab of its own appends its maker here.
#include "ui/CardTab.h"

namespace docreg {

std::vector<CardTabMaker> cardTabMakers() {
    return {};
}

} // namespace docreg
