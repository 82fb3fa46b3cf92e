// A desk as a process of its own, for the tests of several desks and of kills: the data module and the register
// actions driven as the main window drives them, by lines on standard input; answers on standard output.
//
//   workflow_seat FOLDER race        opens the database options.ini in FOLDER names, answers "opened", then:
//       prepare in|out DOCUMENT mark|remove|add ASSIGNMENT   reopens the register, makes the document and, unless
//                                                            adding, its assignment current -> "ready"
//       go                                                   runs the prepared action -> "ok" or "error MESSAGE"
//   workflow_seat FOLDER saves RUN   opens the database, answers "opened", then saves without end: incoming
//                                    documents "kill-RUN-K", K = 1, 2, ..., each through steps 0 to 5 (see
//                                    kSaveSteps in KillLoopTest), answering "K STEP" once each step is saved.
#include "db/DatabaseError.h"
#include "store/Unit3.h"
#include "workflow/Assignments.h"
#include "workflow/CompletionFlag.h"
#include "workflow/DateSource.h"
#include "workflow/RegisterSide.h"

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

namespace docreg {
namespace {

class FixedDate : public DateSource {
public:
    DateAnswer askDate(const DateTime&) override { return {true, DateTime{2026, 12, 22}}; }
};

void reopen(Dataset& dataset) {
    dataset.close();
    dataset.open();
}

int race(TDM& dm) {
    FixedDate dates;
    const RegisterSide* side = &RegisterSide::incoming();
    std::string action;
    Recompute recompute = [&] { RecalcIsDo(dm, *side); };
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        try {
            if (command == "prepare") {
                std::string sideName, document, assignment;
                words >> sideName >> document >> action >> assignment;
                side = sideName == "in" ? &RegisterSide::incoming() : &RegisterSide::outgoing();
                Dataset& documents = side->registerDataset(dm);
                reopen(documents);
                if (!documents.locate("number", document))
                    throw DatabaseError("no document " + document);
                if (action != "add" && !side->assignmentDataset(dm).locate("number", assignment))
                    throw DatabaseError("no assignment " + assignment);
                std::cout << "ready" << std::endl;
            } else if (command == "go") {
                if (action == "mark")
                    markDone(dm, *side, recompute);
                else if (action == "remove")
                    removeAssignment(dm, *side, recompute);
                else
                    addAssignment(dm, *side, dates, recompute);
                std::cout << "ok" << std::endl;
            }
        } catch (const std::exception& e) {
            std::cout << "error " << e.what() << std::endl;
        }
    }
    return 0;
}

int saves(TDM& dm, const std::string& run) {
    FixedDate dates;
    const RegisterSide& side = RegisterSide::incoming();
    Dataset& documents = side.registerDataset(dm);
    Dataset& assignments = side.assignmentDataset(dm);
    Recompute recompute = [&] { RecalcIsDo(dm, side); };
    auto saved = [](int document, int step) { std::cout << document << " " << step << std::endl; };
    for (int document = 1;; ++document) {
        documents.last();
        documents.insert();
        documents.fieldByName("tema").setString("kill-" + run + "-" + std::to_string(document));
        documents.post();
        documents.last();
        saved(document, 0);
        addAssignment(dm, side, dates, recompute);
        saved(document, 1);
        markDone(dm, side, recompute);
        saved(document, 2);
        addAssignment(dm, side, dates, recompute);
        saved(document, 3);
        assignments.last();
        markDone(dm, side, recompute);
        saved(document, 4);
        assignments.first();
        removeAssignment(dm, side, recompute);
        saved(document, 5);
    }
}

} // namespace
} // namespace docreg

int main(int argc, char** argv) {
    using namespace docreg;
    if (argc < 3) {
        std::cerr << "usage: workflow_seat FOLDER race | FOLDER saves RUN\n";
        return 2;
    }
    try {
        std::filesystem::current_path(argv[1]);
        TDM dm;
        dm.DataModuleCreate();
        std::cout << "opened" << std::endl;
        std::string mode = argv[2];
        if (mode == "race")
            return race(dm);
        if (mode == "saves" && argc == 4)
            return saves(dm, argv[3]);
        std::cerr << "unknown mode " << mode << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cout << "error " << e.what() << std::endl;
        return 1;
    }
}
