// The data set the reports are checked on, with the answers each report must give for it.
#pragma once

#include "db/Connection.h"
#include "db/DateTime.h"

namespace docreg::test {

/// The day the reports are run on, and the month they count done assignments in.
inline const DateTime kReportDay{2026, 3, 12, 10, 0, 0};

/// Executors 1 "Иванов И. П.", 2 "Петрова А. С.", 3 "Сидоров В. В.", 4 "Белова Е. Н." (no assignments); sender 1
/// "ООО «Вектор»"; media 1 "Бумага"; types 1 "Письмо"; place 1 "Архив".
/// Incoming:
/// 1 "Просрочен давно", control 10.02.2026, sender 1, medium 1, type 1, place 1, on_vihod "Исх. 5", not done:
///   Иванов open, Петрова done 02.03.2026, Сидоров open.
/// 2 "Просрочен вчера", control 11.03.2026 17:30, sender 99 (none such), IsDo NULL, no assignments.
/// 3 "Срок сегодня", control 12.03.2026, not done: Иванов open.
/// 4 "Выполнен", control 01.01.2026, done: Петрова done 27.02.2026, Сидоров done 01.03.2026 00:00.
/// 5 "Без срока", no control date, not done: Петрова open.
/// Outgoing:
/// 1 "Ответ просрочен", control 10.02.2026, sender 1, answering incoming 1, not done: Петрова open, Иванов done
///   12.03.2026 10:15.
/// 2 "Ответ в срок", control 01.04.2026, answering incoming 99 (none such), not done: Сидоров done
///   31.03.2026 23:00, Иванов done 01.04.2026 00:00.
/// With `doneDates` false the assignments are written without date_done, for a database that lacks it.
void seedReportData(Connection& connection, bool doneDates = true);

/// The registration card's fields of the data set, on a database that has them: access mark 1 "Для служебного
/// пользования"; case 1 "01-12" "Переписка с организациями".
/// Incoming 1: index "Вх-2026/0001", sender's number "12/345" of 28.01.2026, signed by "Петров П. П.", 3 sheets, 2
///   attachments of 5 sheets, access mark 1, case 1, resolution "В работу; ответ — к 10.02" by "Иванов И. П." on
///   02.02.2026, controller 2 "Петрова А. С.".
/// Incoming 2: access mark 99 (none such), nothing else.
/// Outgoing 1: index "1-исх", addressee "ООО «Ромашка»", signed by "Сидоров В. В.", 1 sheet, 0 attachments, case 1,
///   controller 3 "Сидоров В. В.".
void seedReportCardFields(Connection& connection);

} // namespace docreg::test
