// A desk registering documents as a process of its own, for the numbering test of several desks:
//
//   store_numbering_desk CONNECTION DESK COUNT   connects, answers "ready", waits for "go", then registers COUNT
//                                                incoming documents, one transaction each, dated by a clock that
//                                                starts on 31 December 2026 and passes into 2027 halfway; answers
//                                                "registered COUNT", or "error MESSAGE". A start that finds
//                                                the file busy for longer than the connection waits is tried again.
#include "db/ConnectionFactory.h"
#include "db/DatabaseError.h"
#include "db/DateTime.h"
#include "tests/common/FixedClock.h"

#include <iostream>
#include <string>

namespace {

/// Seven other desks writing one file may hold it for longer than a connection waits for it; a clerk whose save
/// timed out saves again, and so does the desk, as long as nothing of the document was written yet.
void beginWhenFree(docreg::Connection& connection) {
    for (int attempt = 1;; ++attempt) {
        try {
            connection.beginTransaction();
            return;
        } catch (const docreg::DatabaseError&) {
            if (attempt == 20)
                throw;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace docreg;
    if (argc != 4)
        return 2;
    try {
        std::unique_ptr<Connection> connection = openConnection(argv[1]);
        std::string desk = argv[2];
        int count = std::stoi(argv[3]);
        test::FixedClock clock(DateTime{2026, 12, 31, 23, 0, 0});
        std::cout << "ready" << std::endl;
        std::string go;
        if (!std::getline(std::cin, go) || go != "go")
            return 2;
        for (int i = 0; i < count; ++i) {
            if (i == count / 2)
                clock.set(DateTime{2027, 1, 1, 0, 0, 1});
            beginWhenFree(*connection);
            connection->execute(
                "INSERT INTO vhod (tema, date_priem) VALUES (?, ?)",
                {Value::text("Стол " + desk + ", " + std::to_string(i)), Value::text(clock.now().toIsoString())});
            connection->commit();
        }
        std::cout << "registered " << count << std::endl;
    } catch (const std::exception& e) {
        std::cout << "error " << e.what() << std::endl;
        return 1;
    }
    return 0;
}
