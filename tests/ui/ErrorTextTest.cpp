// The error box's words for each kind of error: what the clerk reads and what to do, from the error's data.
#include "ui/ErrorText.h"
#include "db/DatabaseError.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>

namespace docreg {
namespace {

// Compares the full text that errorText gives for an error with the Russian wording the clerk
// should read. The errors are built by the DatabaseError factories, so the names, counts and
// versions passed there must reappear in the sentences. Constants hold the parts that several
// expected texts share and are joined to the rest by plain concatenation. The plural test alone
// looks for a fragment instead of the whole text.
const std::string kRowChanged =
    "Row cannot be located for updating. Some values may have been changed since it was last read.";
// Starts with a space because it is appended directly to kRowChanged, and the comparison is exact.
// It belongs to the cases where the row was changed elsewhere; a deleted row gets other advice, as
// there is nothing left to refresh.
const std::string kRefresh =
    " Другой пользователь изменил эту запись, пока вы её правили. Чтобы не потерять свою правку, нажмите под "
    "таблицей кнопку «Обновить» (круговая стрелка): запись покажет его изменения вместе с вашими, и её можно "
    "будет сохранить снова.";

/// What the clerk is told to do about a file or database that is none of the program's.
const std::string kNamingAnother = " Укажите в options.ini (строка ConnectionString) базу данных этой программы, а "
                                   "если её ещё нет, создайте новую командой docreg-db create.";

// Takes the base class, so a DatabaseError and a plain runtime_error go through the same call and
// errorText has to tell them apart at run time. The result is UTF-8, like the literals it is
// compared with.
std::string textOf(const std::exception& error) {
    return errorText(error).toStdString();
}

// The four notADatabase cases differ by reason, and the reason selects the advice: both Jet
// reasons give an import command, whose target is the source path with .mdb turned into .sqlite,
// while the other two end with kNamingAnother. The technical detail passed as the last argument,
// such as the crash of the reader, does not appear in the expected texts.
TEST(ErrorText, SaysEachKindWithItsData) {
    // The label what is printed when a case fails, since the long texts alone would not show
    // quickly which one it was.
    struct Case {
        const char* what;
        DatabaseError error;
        std::string text;
    };
    // Fields changed at both desks alter the grammar: none adds no sentence, one gives «Поле» with
    // «в нём», two are joined by «и», and three take a comma before the final «и». For
    // schemaVersion the first number is the database's and the second the program's. With 4 for
    // the program, 3 is older and gets the upgrade command word for word, 5 is newer and gets no
    // command, and 0 reads as a version that was not recorded.
    const Case cases[] = {
        {"changed elsewhere, no field at both", DatabaseError::rowChangedElsewhere({}), kRowChanged + kRefresh},
        {"one field changed at both", DatabaseError::rowChangedElsewhere({"Тема"}),
         kRowChanged + kRefresh + " Поле «Тема» изменили вы оба: в нём останется значение другого пользователя."},
        {"two fields", DatabaseError::rowChangedElsewhere({"Тема", "Отправитель"}),
         kRowChanged + kRefresh +
             " Поля «Тема» и «Отправитель» изменили вы оба: в них останутся значения другого пользователя."},
        {"three fields", DatabaseError::rowChangedElsewhere({"Тема", "На исходящее", "Отправитель"}),
         kRowChanged + kRefresh +
             " Поля «Тема», «На исходящее» и «Отправитель» изменили вы оба: в них останутся значения другого "
             "пользователя."},
        {"deleted elsewhere", DatabaseError::rowDeletedElsewhere(),
         kRowChanged + " Эту запись удалил другой пользователь, поэтому сохранить правку нельзя: отмените её."},
        {"entry in use", DatabaseError::entryInUse("ADOTableSource", "ООО «Вектор»", 2),
         "Запись «ООО «Вектор»» нельзя удалить: она указана в 2 документах. Сначала выберите в этих документах "
         "другое значение или удалите их."},
        {"a Jet file",
         DatabaseError::notADatabase("/srv/office/docs.mdb", NotADatabaseReason::JetFile,
                                     "/srv/office/docs.mdb: file is not a database"),
         "Файл «/srv/office/docs.mdb» — база данных старого формата (Microsoft Jet), такую программа не открывает. "
         "Преобразуйте его один раз командой\n    docreg-db import \"/srv/office/docs.mdb\" "
         "\"/srv/office/docs.sqlite\"\nи укажите новый файл в options.ini:\n    ConnectionString=Provider=SQLite;Data "
         "Source=/srv/office/docs.sqlite"},
        {"a Jet file whose tables could not be listed",
         DatabaseError::notADatabase("/srv/office/docs.mdb", NotADatabaseReason::JetFileUnread,
                                     "the reader crashed (Segmentation fault)"),
         "Файл «/srv/office/docs.mdb» — база данных старого формата (Microsoft Jet), такую программа не открывает. "
         "Прочитать список её таблиц не удалось (файл повреждён, или рядом с программой нет утилиты docreg-db, "
         "которая читает такие файлы), поэтому неизвестно, база ли это данной программы или другой. Если это база этой "
         "программы, преобразуйте её один раз командой (она "
         "скажет, что не так с файлом)\n    docreg-db import \"/srv/office/docs.mdb\" \"/srv/office/docs.sqlite\"\nи "
         "укажите новый файл в options.ini:\n    ConnectionString=Provider=SQLite;Data Source=/srv/office/docs.sqlite"},
        {"another file that is no database",
         DatabaseError::notADatabase("/srv/office/docs.mdb", NotADatabaseReason::OtherContent,
                                     "/srv/office/docs.mdb: file is not a database"),
         "Файл «/srv/office/docs.mdb» — не база данных этой программы, да и вообще не база данных: это не файл "
         "SQLite и не база старого формата (Microsoft Jet). Программа такой файл не открывает." +
             kNamingAnother},
        {"another program's database",
         DatabaseError::notADatabase("Host=localhost;Database=notes", NotADatabaseReason::OtherProgram,
                                     "'Host=localhost;Database=notes' is no database of docreg"),
         "«Host=localhost;Database=notes» — база данных другой программы, а не этой: в ней нет журналов входящих и "
         "исходящих документов. Программа такую базу не открывает и ничего в ней не меняет." +
             kNamingAnother},
        {"an older database recording no version",
         DatabaseError::schemaVersion(0, 4, "docreg-db upgrade \"/srv/office/docs.mdb\""),
         "База данных создана прежней версией программы: версия её схемы не записана, а эта программа работает с "
         "версией 4. Обновите её один раз командой\n    docreg-db upgrade \"/srv/office/docs.mdb\"\nи запустите "
         "программу снова. Обновление вносится целиком или не вносится вовсе."},
        {"an older database recording its version", DatabaseError::schemaVersion(3, 4, "docreg-db upgrade x"),
         "База данных создана прежней версией программы: версия её схемы 3, а эта программа работает с версией 4. "
         "Обновите её один раз командой\n    docreg-db upgrade x\nи запустите программу снова. Обновление вносится "
         "целиком или не вносится вовсе."},
        {"a newer database", DatabaseError::schemaVersion(5, 4, ""),
         "База данных создана более новой версией программы: версия её схемы 5, а эта программа работает с версией "
         "4. Откройте её более новой версией программы."},
        {"a closed dataset", DatabaseError::datasetClosed("ADOTableVhod"),
         "ADOTableVhod: Cannot perform this operation on a closed dataset\nТаблица не открыта, поэтому действие не "
         "выполнено. Закройте программу и запустите её снова; если сообщение повторится, проверьте подключение к "
         "базе данных в options.ini."},
        {"an empty dataset", DatabaseError::datasetEmpty("ADOTableVhod"),
         "ADOTableVhod: Cannot perform this operation on an empty dataset\nВ таблице нет ни одной записи, поэтому "
         "действие не выполнено. Сначала добавьте запись."},
        {"a failure without data", DatabaseError("database or disk is full"), "database or disk is full"},
    };
    // EXPECT lets the loop run on after a mismatch, so one wrong text does not hide the others.
    for (const Case& c : cases)
        EXPECT_EQ(textOf(c.error), c.text) << c.what;
    // An exception of another type has no kind to explain, so its own message is shown unchanged.
    EXPECT_EQ(textOf(std::runtime_error("Нет соединения")), "Нет соединения") << "not a DatabaseError";
}

TEST(ErrorText, KeepsTheKindsWordsWhenTheMessageGrows) {
    // withMessage changes the message but must keep the kind, here a deleted row; if the kind were
    // lost, only the longer message would be shown.
    DatabaseError error =
        DatabaseError::rowDeletedElsewhere().withMessage(kRowChanged + "; the window could not be read again");
    // The advice follows the whole longer message after one space, so the added detail stands
    // between the original sentence and the advice.
    EXPECT_EQ(textOf(error), kRowChanged +
                                 "; the window could not be read again Эту запись удалил другой пользователь, "
                                 "поэтому сохранить правку нельзя: отмените её.");
}

// Russian takes the singular «документе» after numbers ending in 1, except those ending in 11, and
// «документах» after the rest.
TEST(ErrorText, CountsTheDocumentsUsingAnEntryInRussian) {
    struct Case {
        int64_t documents;
        const char* said;
    };
    // 1 and 21 need the singular, while 11 and 111 need the plural although their last digit is
    // also 1, so a rule looking at the last digit alone would fail. Each fragment starts with «в »
    // and ends with the full stop, so the number and the word are matched whole: «в 1 документе.»
    // is not found inside «в 21 документе.».
    for (Case c : {Case{1, "в 1 документе."}, Case{2, "в 2 документах."}, Case{5, "в 5 документах."},
                   Case{11, "в 11 документах."}, Case{21, "в 21 документе."}, Case{111, "в 111 документах."}})
        EXPECT_THAT(textOf(DatabaseError::entryInUse("ADOTableNosit", "Факс", c.documents)),
                    ::testing::HasSubstr(c.said))
            << c.documents;
}

} // namespace
} // namespace docreg
