// Program entry: the application object, the start-up sequence and the event loop.
#include "app/Application.h"
#include "app/Program.h"

int main(int argc, char** argv) {
    docreg::Application application(argc, argv);
    docreg::Program program;
    return program.run();
}
