// Program entry: with arguments, the command line answered without a window; without, the application object,
// the start-up sequence and the event loop.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Program.h"

int main(int argc, char** argv) {
    if (argc > 1)
        return docreg::answerCommandLine(argc, argv);
    docreg::Application application(argc, argv);
    docreg::Program program;
    return program.run();
}
