// The date dialog as the register actions' source of dates.
#pragma once

#include "workflow/DateSource.h"

namespace docreg {

/// Presets SelectDateForm's picker, shows the dialog modally and reads its Accepted and date.
class DialogDateSource final : public DateSource {
public:
    DateAnswer askDate(const DateTime& preset) override;
};

} // namespace docreg
