// Program entry. Until the windows exist, opens the data module and prints what it opened.
#include "Unit3.h"

#include <iostream>

int main() {
    docreg::TDM dm;
    docreg::DM = &dm;
    try {
        dm.DataModuleCreate();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    for (docreg::Dataset* dataset : dm.tableDatasets())
        std::cout << dataset->name() << ": "
                  << (dataset->active() ? std::to_string(dataset->recordCount()) + " rows" : "closed") << "\n";
    return 0;
}
