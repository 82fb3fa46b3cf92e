// Wording the program's errors for the error box.
#include "ui/ErrorText.h"

#include "db/DatabaseError.h"
#include "db/Text.h"
#include "store/FileRefusal.h"
#include "store/HistorySchema.h"
#include "store/JetFileAdvice.h"
#include "store/Schema.h"
#include "store/SchemaVersion.h"

#include <string>
#include <vector>

namespace docreg {
namespace {

/// «a», «a» и «b», «a», «b» и «c».
std::string quotedList(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += i + 1 == names.size() ? " и " : ", ";
        out += "«" + names[i] + "»";
    }
    return out;
}

std::string rowChangedText(const DatabaseError& error) {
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
    bool singular = documents % 10 == 1 && documents % 100 != 11;
    return "Запись «" + error.entry() + "» нельзя удалить: она указана в " + std::to_string(documents) +
           (singular ? " документе" : " документах") +
           ". Сначала выберите в этих документах другое значение или удалите их.";
}

/// What the user's role lacks, in the user's words, from the table the server refused.
std::string permissionDeniedText(const DatabaseError& error) {
    std::string right = "на это действие";
    for (const TableDef& table : documentSchema())
        if (equalsIgnoreCase(table.name, error.table()))
            right = table.fieldsFromDatabase ? "изменять записи этого справочника" : "изменять документы и поручения";
    if (equalsIgnoreCase(error.table(), kHistoryTable))
        right = "изменять историю изменений";
    return "Сервер отказал: у вашей роли нет права " + right + " (" + error.what() +
           "). Введённое осталось в форме: отмените правку или попросите администратора дать вам эту роль.";
}

std::string databaseErrorText(const DatabaseError& error) {
    switch (error.kind()) {
    case DatabaseErrorKind::RowChangedElsewhere:
        return rowChangedText(error);
    case DatabaseErrorKind::RowDeletedElsewhere:
        return std::string(error.what()) +
               " Эту запись удалил другой пользователь, поэтому сохранить правку нельзя: отмените её.";
    case DatabaseErrorKind::EntryInUse:
        return entryInUseText(error);
    case DatabaseErrorKind::NotADatabase:
        if (error.notADatabaseReason() == NotADatabaseReason::JetFile)
            return jetFileAdvice(error.path());
        break;
    case DatabaseErrorKind::SchemaVersion:
        return schemaVersionAdvice(error);
    case DatabaseErrorKind::PermissionDenied:
        return permissionDeniedText(error);
    default:
        break;
    }
    return error.what();
}

std::string fileRefusalText(const FileRefusal& refusal) {
    switch (refusal.kind()) {
    case FileRefusalKind::AlreadyAttached:
        return "Этот файл уже есть в документе: «" + refusal.name() + "».";
    case FileRefusalKind::TooLarge:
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
    if (auto* refusal = dynamic_cast<const FileRefusal*>(&error))
        return QString::fromStdString(fileRefusalText(*refusal));
    auto* databaseError = dynamic_cast<const DatabaseError*>(&error);
    return QString::fromStdString(databaseError ? databaseErrorText(*databaseError) : error.what());
}

} // namespace docreg
