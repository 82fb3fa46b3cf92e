// The fuzz target over the guarded Jet reader: a damaged copy of one of the two public Jet files, read whole.
//
// An input is a recipe for the damage rather than a whole file, so that the fuzzer's small mutations stay damage to
// a real file: its first byte picks the file, its second whether the file is cut short (at the offset of the next
// four bytes) or patched (then each five bytes are an offset and the byte written there).
#include "tests/fuzz/FuzzTargets.h"

#include "db/DatabaseError.h"
#include "jet/GuardedJetSource.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace docreg::test {
namespace {

const std::filesystem::path kFixtures = DOCREG_JET_FIXTURES;

std::string fixture(const char* name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t offsetAt(std::string_view bytes) {
    uint32_t offset = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        offset |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return offset;
}

std::string damagedCopy(std::string_view recipe) {
    static const std::string files[] = {fixture("nwind.mdb"), fixture("DateTestDatabase.mdb")};
    std::string file = files[recipe.empty() ? 0 : static_cast<unsigned char>(recipe[0]) % 2];
    bool cut = recipe.size() > 1 && recipe[1] % 2;
    recipe.remove_prefix(std::min<size_t>(recipe.size(), 2));
    if (cut) {
        file.resize(offsetAt(recipe) % (file.size() + 1));
        return file;
    }
    for (; recipe.size() >= 5; recipe.remove_prefix(5))
        file[offsetAt(recipe) % file.size()] = recipe[4];
    return file;
}

/// A file of its own in the temporary folder, removed at the end.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& bytes) {
        std::string name = (std::filesystem::temp_directory_path() / "docreg-fuzz-jet-XXXXXX").string();
        int fd = ::mkstemp(name.data());
        require(fd >= 0, "cannot make a scratch file");
        ::close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~ScratchFile() { std::filesystem::remove(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// Whether this process has no child at some moment within `wait`.
bool noChildWithin(std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD)
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        ::usleep(10'000);
    }
}

} // namespace

void checkJetFile(std::string_view recipe) {
    std::string bytes = damagedCopy(recipe);
    bool intact = bytes == fixture("nwind.mdb") || bytes == fixture("DateTestDatabase.mdb");
    ScratchFile file(bytes);
    JetReaderLimits limits;
    limits.silence = std::chrono::seconds(3);
    auto started = std::chrono::steady_clock::now();
    try {
        GuardedJetSource source(file.path(), {DOCREG_DB_TOOL, "jet-reader"}, "CP1252", limits);
        for (const std::string& table : source.tableNames()) {
            std::vector<std::string> columns;
            for (const ColumnInfo& column : source.tableColumns(table))
                columns.push_back(column.name);
            auto rows = source.readRows(table, columns);
            while (rows->next())
                for (int i = 0; i < rows->columnCount(); ++i)
                    rows->textAt(i);
        }
    } catch (const DatabaseError& e) {
        std::string message = e.what();
        require(!intact, "the intact file failed: " + message);
        require(message.find(file.path().string()) != std::string::npos || message.starts_with("Table \""),
                "a failure that names neither the file nor the table: " + message);
        require(message.size() < 2000, "a message of " + std::to_string(message.size()) + " bytes");
    }
    // Stopped or ended, the reader is reaped: this process has no child left. A child that is not the reader may be
    // there for a moment (the sanitizers' leak check stops the process through a short-lived one), so the look
    // waits a little; it reaps nothing (WNOWAIT), so that a reader left as a zombie stays seen.
    require(noChildWithin(std::chrono::seconds(2)), "the reader process was left behind");
    require(std::chrono::steady_clock::now() - started < limits.silence * 3, "the read outlasted its time limit");
}

} // namespace docreg::test
