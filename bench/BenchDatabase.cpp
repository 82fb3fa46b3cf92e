// Making the benchmarks' databases.
#include "bench/BenchDatabase.h"

#include "db/SqliteConnection.h"
#include "store/Schema.h"
#include "store/SchemaDdl.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace docreg {

BenchDatabase::BenchDatabase(const std::function<void(Connection&)>& fill) {
    std::string pattern = (std::filesystem::temp_directory_path() / "docreg-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    dir_ = pattern;
    auto connection = SqliteConnection::createFile(file());
    createSchema(*connection, documentSchema(), fill);
    std::ofstream(dir_ / "options.ini") << "[Options]\nConnectionString=Provider=SQLite;Data Source=" << file().string()
                                        << "\n";
}

BenchDatabase::~BenchDatabase() {
    std::error_code error;
    std::filesystem::remove_all(dir_, error);
}

BenchDatabase& database() {
    static BenchDatabase instance([](Connection& connection) {
        for (const char* name : {"Бумага", "Факс", "Электронная почта"})
            connection.execute("INSERT INTO nosit (name) VALUES (?)", {Value::text(name)});
        for (int i = 0; i < 200; ++i)
            connection.execute("INSERT INTO source (name) VALUES (?)",
                               {Value::text("Отправитель № " + std::to_string(i))});
        for (int i = 0; i < kDocuments; ++i)
            connection.execute(
                "INSERT INTO vhod (date_control, date_priem, id_type_1, id_type, id_source, id_palce, tema, descr, "
                "on_vihod, IsDo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {Value::text("2026-03-01"), Value::text("2026-02-01"), Value::integer(1 + i % 3), Value::integer(1),
                 Value::integer(1 + i % 200), Value::integer(1), Value::text("Запрос сведений № " + std::to_string(i)),
                 Value::text("Просим рассмотреть и дать ответ в установленный срок."), Value(), Value::integer(i % 2)});
    });
    return instance;
}

} // namespace docreg
