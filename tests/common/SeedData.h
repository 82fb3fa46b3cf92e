// The one data set the suites above the engines start from: small, and with a case of everything they check.
#pragma once

#include "db/Connection.h"

#include <cstdint>
#include <optional>

namespace docreg::test {

/// Reference lists: nosit {1 "Бумага", 2 "Факс"}, type_doc {1 "Письмо", 2 "Приказ"},
/// source {1 "ООО «Вектор»", 2 "Администрация"}, place {1 "Архив"},
/// makers {1 "Иванов И. П.", 2 "Петрова А. С.", 3 "Сидоров В. В."}.
///
/// Both registers hold the same four documents, numbered alike; the subject tells the registers apart
/// (incoming / outgoing):
/// - kMixed, "Первый" / "Ответ": control date 2026-03-05, date 2026-03-01, medium 1, type 1, sender 1, place 1,
///   content "Содержание первого"; not done; executor 1 open (2026-03-06), then executor 2 done (2026-03-07).
///   The outgoing one answers incoming document 2 (id_vhod).
/// - kSingleOpen, "Второй" / "Запрос": date 2026-03-02, medium 2, type 2, sender 2, place 1; not done;
///   executor 3 open (2026-03-08).
/// - kDone, "Третий" / "Уведомление": sender 99, which names no sender; done; executor 2 done (2026-03-09).
/// - kUnassigned, "Четвёртый" / "Приглашение": nothing but the subject, IsDo NULL; no assignments.
inline constexpr int64_t kMixed = 1;
inline constexpr int64_t kSingleOpen = 2;
inline constexpr int64_t kDone = 3;
inline constexpr int64_t kUnassigned = 4;
inline constexpr int kSeededDocuments = 4;
inline constexpr int kSeededExecutors = 3;

/// Writes the data set into a database with the document schema and no rows.
void seedDocuments(Connection& connection);

/// A yes/no value as the program stores it; nothing is NULL.
Value flagValue(std::optional<bool> flag);

} // namespace docreg::test
