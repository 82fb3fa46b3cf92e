// docreg's command line: --help and --version, answered without opening a window.
#pragma once

namespace docreg {

/// The program's only options are --help (-h) and --version (-v). Each prints to standard output and returns 0;
/// an unknown option or an argument prints the error and the usage to standard error and returns 1. Needs no
/// display: it runs on a QCoreApplication of its own, which is gone when it returns.
int answerCommandLine(int argc, char** argv);

} // namespace docreg
