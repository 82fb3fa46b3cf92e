// The start-up sequence: the program's four long-lived objects, created in order and destroyed at exit.
#pragma once

#include <memory>

namespace docreg {

class LiveRefresh;
class ReadProgressDialog;
class TDM;
class TForm1;
class TSelectDateForm;
class TSpravForm;
class WaitProgressDialog;

/// Makes the data module DM, then Form1 and SpravForm over it, connects DM and opens its datasets, then makes
/// SelectDateForm, and sets the four globals. A failure to open the database is shown in the error box and start-up
/// goes on with what stayed closed left empty. With `LiveRefresh=1` in options.ini, other desks' changes then show
/// in the open window without a reopen; without it they show when a dataset reopens. Another desk's change to a
/// document's files shows in an open card either way. Needs a running QApplication.
class Program {
public:
    Program();
    /// Destroys the four, closing the datasets and the connection, and clears their globals.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Shows the main window and runs the event loop until it closes; returns the loop's exit code.
    int run();

private:
    // Destroyed in the reverse order: the windows' controls let go of the data sources before the module goes,
    // and the module stops telling its read progress before the dialog goes.
    std::unique_ptr<ReadProgressDialog> readProgress_;
    std::unique_ptr<WaitProgressDialog> waitProgress_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TSpravForm> spravForm_;
    std::unique_ptr<TSelectDateForm> selectDateForm_;
    std::unique_ptr<LiveRefresh> liveRefresh_;
};

} // namespace docreg
