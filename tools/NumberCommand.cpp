// The number command: each register asked for numbered in a transaction of its own, or with --dry-run only said.
#include "tools/NumberCommand.h"

#include "store/ExistingNumbering.h"
#include "store/NumberingRules.h"
#include "tools/CommandRun.h"
#include "tools/DatabaseArgument.h"
#include "tools/SessionDateFormat.h"

#include <iostream>
#include <memory>

namespace docreg::tool {
namespace {

// Lets one shared options struct carry the parsed arguments into number(), which picks the tables
// and hands each to numberExistingDocuments; printNumbering then turns the returned documents and
// counter moves into text. A real run and a dry run make the same calls and differ only by the
// flag passed down. Tables are handled one after another on one connection, and the text for one
// is printed before the next is started.
struct NumberOptions {
    std::string registerName;
    bool dryRun = false;
    DatabaseArgument database;
};

// Year 0 marks a counter that belongs to no single year: 2024 gives "the counter of 2024", 0 just
// "the counter".
std::string counterName(const CounterMove& counter) {
    return counter.year == 0 ? std::string("the counter") : "the counter of " + std::to_string(counter.year);
}

void printNumbering(const std::string& table, const ExistingNumbering& numbering, bool dryRun) {
    size_t count = numbering.documents.size();
    // Leaving here also keeps front() and back() below from being called on an empty list, which
    // would be undefined.
    if (count == 0) {
        std::cout << "Every document of the register " << table << " has an index already\n";
        return;
    }
    const DateFormat dates = sessionDateFormat();
    if (dryRun) {
        std::cout << "Would number " << count << " documents of the register " << table << ":\n";
        for (const NumberedDocument& document : numbering.documents)
            std::cout << "  " << document.number << "  " << (document.date ? dates.text(*document.date) : "-") << "  "
                      << document.regIndex << "\n";
    } else {
        // The range is simply the first and last element as returned, so the order of the list
        // decides what is shown; with one document both ends are the same index.
        std::cout << "Numbered " << count << " documents of the register " << table << ", from "
                  << numbering.documents.front().regIndex << " to " << numbering.documents.back().regIndex << "\n";
    }
    for (const CounterMove& counter : numbering.counters)
        std::cout << "  " << counterName(counter) << (dryRun ? " would move" : " moved") << " from "
                  << counter.lastBefore << " to " << counter.lastAfter << "\n";
}

int number(const NumberOptions& options) {
    return runOnCurrentDatabase(options.database, [&](Connection& connection) {
        // Taken once before the loop, so both registers are numbered against the same day even if
        // midnight passes between them.
        DateTime today = DateTime::today();
        std::vector<std::string> tables = {"vhod", "vihod"};
        // A named register replaces the pair and also switches off the rule check in the loop:
        // without a rule it still goes on to numberExistingDocuments instead of being skipped
        // here.
        if (!options.registerName.empty())
            tables = {options.registerName};
        for (const std::string& table : tables) {
            // Both registers asked for: one that is not numbered by a rule is left so.
            if (options.registerName.empty() && !readNumberingRule(connection, table, today.year)) {
                std::cout << "The register " << table << " has no numbering rule; nothing numbered there\n";
                continue;
            }
            printNumbering(table, numberExistingDocuments(connection, table, today, options.dryRun), options.dryRun);
        }
    });
}

} // namespace

CommandRunner addNumberCommand(CLI::App& tool) {
    // CLI11 writes into these fields while parsing, after this function has returned. The shared
    // pointer copied into the returned lambda keeps them alive until the command has run.
    auto options = std::make_shared<NumberOptions>();
    CLI::App* command = tool.add_subcommand(
        "number", "Give the documents that have no registration index one by their register's numbering rule, "
                  "oldest first by date and number, each year's sequence by itself where the rule restarts it "
                  "yearly; the rule's counters move on past them, so the next new document continues after them. "
                  "Each register is numbered in one transaction, and not at all where an index would clash with one "
                  "given already.");
    command->add_option("--register", options->registerName, "vhod (incoming) or vihod (outgoing); both without it")
        ->check(CLI::IsMember({"vhod", "vihod"}));
    command->add_flag("--dry-run", options->dryRun, "Only print the index each document would get; change nothing");
    options->database.declare(*command, "FILE", "The SQLite database file");
    return [options] {
        options->database.requireOne("number");
        return number(*options);
    };
}

} // namespace docreg::tool
