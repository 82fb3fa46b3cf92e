// The two register sides.
#include "workflow/RegisterSide.h"

namespace docreg {

const RegisterSide& RegisterSide::incoming() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The names are kept as views, so they must be literals or outlive the side.
    static const RegisterSide side(true, &TDM::ADOTableVhod, &TDM::ADOTableVhodMakers, "VhodMakers", "id_vhod");
    return side;
}

const RegisterSide& RegisterSide::outgoing() {
    static const RegisterSide side(false, &TDM::ADOTableVihod, &TDM::ADOTableVihodMakers, "VihodMakers", "id_vihod");
    return side;
}

const RegisterSide& RegisterSide::of(bool incoming) {
    return incoming ? RegisterSide::incoming() : outgoing();
}

} // namespace docreg
