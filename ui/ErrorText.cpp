// Wording the program's errors for the error box.
#include "ui/ErrorText.h"

#include "db/DatabaseError.h"
#include "store/JetFileAdvice.h"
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

std::string jetFileText(const std::string& path) {
    JetConversion conversion = jetConversion(path);
    return "Файл «" + path +
           "» — база данных старого формата (Microsoft Jet), такую программа не открывает. Преобразуйте его один "
           "раз командой\n    " +
           conversion.command + "\nи укажите новый файл в options.ini:\n    " + conversion.optionsLine;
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
    case DatabaseErrorKind::DatasetClosed:
        return std::string(error.what()) +
               "\nТаблица не открыта, поэтому действие не выполнено. Закройте программу и запустите её снова; если "
               "сообщение повторится, проверьте подключение к базе данных в options.ini.";
    case DatabaseErrorKind::DatasetEmpty:
        return std::string(error.what()) +
               "\nВ таблице нет ни одной записи, поэтому действие не выполнено. Сначала добавьте запись.";
    case DatabaseErrorKind::NotADatabase:
        if (error.notADatabaseReason() == NotADatabaseReason::JetFile)
            return jetFileText(error.path());
        break;
    case DatabaseErrorKind::SchemaVersion:
        return schemaVersionAdvice(error);
    default:
        break;
    }
    return error.what();
}

} // namespace

QString errorText(const std::exception& error) {
    auto* databaseError = dynamic_cast<const DatabaseError*>(&error);
    return QString::fromStdString(databaseError ? databaseErrorText(*databaseError) : error.what());
}

} // namespace docreg
