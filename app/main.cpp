// Program entry: the application object, the start-up sequence and the event loop.
#include "Application.h"
#include "Program.h"

int main(int argc, char** argv) {
    docreg::Application application(argc, argv);
    docreg::Program program;
    return program.run();
}
