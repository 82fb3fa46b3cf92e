// How the register actions ask the user for a date: the window supplies its date dialog, a test a fake.
#pragma once

#include "db/DateTime.h"

namespace docreg {

/// What the date dialog holds once it has closed.
struct DateAnswer {
    bool accepted = false;
    DateTime date;
};

class DateSource {
public:
    virtual ~DateSource() = default;
    /// Sets the dialog's date to `preset`, shows it modally and returns its `Accepted` and its date as they
    /// are when it closes. A dialog closed other than by its buttons returns whatever `Accepted` it held.
    virtual DateAnswer askDate(const DateTime& preset) = 0;
};

} // namespace docreg
