// Wording the program's errors for the error box.
#include "ui/ErrorText.h"

#include "db/DatabaseError.h"
#include "db/Text.h"
#include "store/FileRefusal.h"
#include "store/HistorySchema.h"
#include "store/JetFileAdvice.h"
#include "store/NumberingSchema.h"
#include "store/Schema.h"
#include "store/SchemaVersion.h"

#include <string>
#include <vector>

namespace docreg {
namespace {

/// «a», «a» и «b», «a», «b» и «c».
std::string quotedList(const std::vector<std::string>& names) {
    // The separator is written ahead of each name except the first, so nothing trails at the end;
    // the last name gets " и " in place of the comma. An empty list gives an empty string.
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += i + 1 == names.size() ? " и " : ", ";
        out += "«" + names[i] + "»";
    }
    return out;
}

std::string rowChangedText(const DatabaseError& error) {
    // Fields changed on both sides are the ones where the clerk's value will not survive the
    // refresh, so they are named. With none, neither sentence below is added; one field takes the
    // singular wording, several the plural.
    const std::vector<std::string>& both = error.fieldsChangedOnBothSides();
    std::string text = std::string(error.what()) +
                       " Другой пользователь изменил эту запись, пока вы её правили. Чтобы не потерять свою правку, "
                       "нажмите под таблицей кнопку «Обновить» (круговая стрелка): запись покажет его изменения "
                       "вместе с вашими, и её можно будет сохранить снова.";
    if (both.size() == 1)
        text += " Поле " + quotedList(both) + " изменили вы оба: в нём останется значение другого пользователя.";
    else if (both.size() > 1)
        text += " Поля " + quotedList(both) + " изменили вы оба: в них останутся значения другого пользователя.";
    return text;
}

std::string entryInUseText(const DatabaseError& error) {
    // "в 1 документе", "в 21 документе", but "в 11 документах", "в 2 документах", "в 5 документах".
    int64_t documents = error.documents();
    // The last digit picks the form, except for numbers ending in 11: 21 leaves 1 and 21, so it is
    // singular, while 111 leaves 1 and 11, so it is plural.
    bool singular = documents % 10 == 1 && documents % 100 != 11;
    return "Запись «" + error.entry() + "» нельзя удалить: она указана в " + std::to_string(documents) +
           (singular ? " документе" : " документах") +
           ". Сначала выберите в этих документах другое значение или удалите их.";
}

/// What the user's role lacks, in the user's words, from the table the server refused.
std::string permissionDeniedText(const DatabaseError& error) {
    // Stays as the wording when the refused table matches none of the names below.
    std::string right = "на это действие";
    // Table names are compared without regard to case. A table whose fields come from the database
    // is worded as a reference list, the others as documents and assignments.
    for (const TableDef& table : documentSchema())
        if (equalsIgnoreCase(table.name, error.table()))
            right = table.fieldsFromDatabase ? "изменять записи этого справочника" : "изменять документы и поручения";
    // These tests come after the loop, so for the history and numbering tables their wording
    // replaces whatever the loop chose.
    if (equalsIgnoreCase(error.table(), kHistoryTable))
        right = "изменять историю изменений";
    // The next number the window sets is the counter's.
    if (equalsIgnoreCase(error.table(), kNumberingTable) || equalsIgnoreCase(error.table(), kNumberingCounterTable))
        right = "изменять правила нумерации";
    return "Сервер отказал: у вашей роли нет права " + right + " (" + error.what() +
           "). Введённое осталось в форме: отмените правку или попросите администратора дать вам эту роль.";
}

/// The advice to convert an old file of the program; `unread` where its tables could not be listed. The reader's
/// own reason is English, for the terminal: the window names the two causes a clerk can act on instead.
std::string jetFileText(const std::string& path, bool unread = false) {
    // Supplies both the command to run and the line for options.ini, worked out from the path of
    // the old file.
    JetConversion conversion = jetConversion(path);
    std::string what =
        "Файл «" + path + "» — база данных старого формата (Microsoft Jet), такую программа не открывает.";
    std::string convert = "Преобразуйте его один раз командой";
    // When the tables could not be listed, the file may belong to some other program, so the
    // advice to convert becomes conditional and the reason is told first.
    if (unread) {
        what += " Прочитать список её таблиц не удалось (файл повреждён, или рядом с программой нет утилиты "
                "docreg-db, которая читает такие файлы), поэтому неизвестно, база ли это данной программы или другой.";
        convert = "Если это база этой программы, преобразуйте её один раз командой (она скажет, что не так с файлом)";
    }
    return what + " " + convert + "\n    " + conversion.command + "\nи укажите новый файл в options.ini:\n    " +
           conversion.optionsLine;
}

std::string databaseErrorText(const DatabaseError& error) {
    // Each kind that has a wording of its own returns it from here; a kind that breaks out of the
    // switch ends at the plain what() below.
    switch (error.kind()) {
    case DatabaseErrorKind::RowChangedElsewhere:
        return rowChangedText(error);
    case DatabaseErrorKind::RowDeletedElsewhere:
        return std::string(error.what()) +
               " Эту запись удалил другой пользователь, поэтому сохранить правку нельзя: отмените её.";
    case DatabaseErrorKind::EntryInUse:
        return entryInUseText(error);
    case DatabaseErrorKind::DatasetClosed:
        return std::string(error.what()) +
               "\nТаблица не открыта, поэтому действие не выполнено. Закройте программу и запустите её снова; если "
               "сообщение повторится, проверьте подключение к базе данных в options.ini.";
    case DatabaseErrorKind::DatasetEmpty:
        return std::string(error.what()) +
               "\nВ таблице нет ни одной записи, поэтому действие не выполнено. Сначала добавьте запись.";
    case DatabaseErrorKind::NotADatabase:
        // The two kinds of Jet file are settled first, as they have a conversion to offer. Any
        // other file gets foreignDatabaseAdvice, and when that is empty the error's own text is
        // shown.
        if (error.notADatabaseReason() == NotADatabaseReason::JetFile)
            return jetFileText(error.path());
        if (error.notADatabaseReason() == NotADatabaseReason::JetFileUnread)
            return jetFileText(error.path(), true);
        if (std::string advice = foreignDatabaseAdvice(error); !advice.empty())
            return advice;
        break;
    case DatabaseErrorKind::SchemaVersion:
        return schemaVersionAdvice(error);
    case DatabaseErrorKind::PermissionDenied:
        return permissionDeniedText(error);
    case DatabaseErrorKind::LockWait:
        return "Документ сейчас изменяется на другом рабочем месте: программа ждала, пока там закончат, и не "
               "дождалась. Ничего не сохранено, но введённое вами осталось в окне: повторите действие чуть позже.";
    case DatabaseErrorKind::StatementTimeout:
        return "Сервер базы данных не успел выполнить действие за отведённое время: он перегружен или ждёт "
               "другое рабочее место. Ничего не сохранено, но введённое вами осталось в окне: повторите "
               "действие чуть позже.";
    case DatabaseErrorKind::DiskFailure:
        return "Не удалось прочитать или записать файл базы данных: отказал диск или файловая система, на которой он "
               "лежит (например, отключился сетевой или съёмный диск). Сохранённое раньше не потеряно: незавершённое "
               "сохранение отменится. Проверьте диск и повторите действие (" +
               std::string(error.what()) + ").";
    case DatabaseErrorKind::InterruptedSave:
        return "Прошлое сохранение в базу данных «" + error.path() +
               "» было прервано, и его нужно завершить, но папка базы (или весь диск) открыта только для чтения. "
               "Откройте программе папку базы на запись (или перенесите файл базы вместе с файлом «-journal» "
               "рядом с ним в папку, доступную на запись) и запустите программу снова.";
    case DatabaseErrorKind::Cancelled:
        // Only a definite false permits saying that nothing was saved. Otherwise the clerk is told
        // to check the record, since repeating a save that did arrive could enter the same thing
        // twice.
        if (error.saveReachedDatabase() == false)
            return "Ожидание отменено. Ничего не сохранено; введённое вами осталось в окне: повторите действие "
                   "позже.";
        return "Ожидание отменено, но сервер базы данных так и не ответил, поэтому неизвестно, дошло ли сохранение "
               "до базы. Введённое вами осталось в окне; при следующем действии программа подключится снова: "
               "проверьте запись.";
    case DatabaseErrorKind::ConnectionLost:
        // The outcome of the interrupted save may be known or not. True tells the clerk the record
        // is stored, false asks for another save, and when neither holds the last text makes no
        // claim about the save.
        if (error.saveReachedDatabase() == true)
            return "Связь с сервером базы данных прервалась во время сохранения и восстановлена. Сохранение дошло "
                   "до базы: запись сохранена.";
        if (error.saveReachedDatabase() == false)
            return "Связь с сервером базы данных прервалась во время сохранения и восстановлена. Сохранение до базы "
                   "не дошло; введённое вами осталось в окне: сохраните запись ещё раз.";
        return "Связь с сервером базы данных прервалась. Введённое вами осталось в окне; при следующем действии "
               "программа подключится снова.";
    // Kinds without a case keep the message they were thrown with, so a newly added kind still
    // shows something.
    default:
        break;
    }
    return error.what();
}

std::string fileRefusalText(const FileRefusal& refusal) {
    // There is no default here: a kind left without a case drops out of the switch to the
    // refusal's own what().
    switch (refusal.kind()) {
    case FileRefusalKind::AlreadyAttached:
        return "Этот файл уже есть в документе: «" + refusal.name() + "».";
    case FileRefusalKind::TooLarge:
        // The limit is held in bytes and shown in whole megabytes, rounded down: 52428800 gives
        // 50, but 1572864 would give 1. A limit that is not a multiple of 1048576 would therefore
        // be understated.
        return "Файл «" + refusal.name() + "» больше " + std::to_string(refusal.limit() / (1024 * 1024)) +
               " МБ и не может быть добавлен. Разделите его на части или уменьшите разрешение скана.";
    case FileRefusalKind::NoDocument:
        return "Документа больше нет в журнале: его удалил другой пользователь. Файл не добавлен.";
    case FileRefusalKind::NoFile:
        return "Этого файла больше нет: его удалил другой пользователь.";
    case FileRefusalKind::Damaged:
        return "Файл «" + refusal.name() +
               "» в базе данных повреждён: его содержимое не совпадает с контрольной "
               "суммой.";
    case FileRefusalKind::BadName:
        return "У файла должно быть имя.";
    case FileRefusalKind::DocumentBusy:
        return "Документ сейчас сохраняет другой пользователь. Файл «" + refusal.name() +
               "» не удалён: попробуйте ещё раз через несколько секунд.";
    }
    return refusal.what();
}

} // namespace

QString errorText(const std::exception& error) {
    // The cast is made on a pointer, so an error of another type gives null and goes on to the
    // next test instead of throwing.
    if (auto* refusal = dynamic_cast<const FileRefusal*>(&error))
        return QString::fromStdString(fileRefusalText(*refusal));
    auto* databaseError = dynamic_cast<const DatabaseError*>(&error);
    // Errors of other types are shown in their own words. fromStdString reads the bytes as UTF-8,
    // so what() and the names built into these texts must be UTF-8 for Cyrillic to come out right.
    return QString::fromStdString(databaseError ? databaseErrorText(*databaseError) : error.what());
}

} // namespace docreg
