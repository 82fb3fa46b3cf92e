// Reading the new document's fields into the check, and asking.
#include "ui/DuplicateWarning.h"

#include "dataset/SaveDeclined.h"
#include "store/DuplicateCheck.h"
#include "store/Unit3.h"
#include "ui/FieldFormat.h"
#include "ui/MessageBox.h"

namespace docreg {
namespace {

// Checks a document just before it is posted, through the beforePost handlers set on the tables of
// both registers. Each handler first refuses a registration index already taken; the one for
// ADOTableVhod then looks for a similar document and asks the clerk. A handler that returns lets
// the save go on, and one that throws stops it.
std::string textOf(Dataset& documents, const char* field) {
    Field value = documents.fieldByName(field);
    return value.isNull() ? std::string() : value.asString();
}

QString describe(const PossibleDuplicate& found) {
    // The index is preferred; without one, number 15 is shown as "№ 15".
    QString which = found.regIndex.empty() ? QStringLiteral("№ %1").arg(found.number) : toQString(found.regIndex);
    // A date that does not parse is left out, and the index or number stands alone.
    if (std::optional<DateTime> date = DateTime::parse(found.date))
        which += QStringLiteral(" от ") + toQString(shownDateFormat().text(*date));
    QString why = found.bySenderNumber
                      ? QStringLiteral("тот же отправитель, исходящий номер и дата")
                      : QStringLiteral("тот же отправитель и тема, не далее %1 дней").arg(kDuplicateDays);
    return QStringLiteral("Возможно, этот документ уже зарегистрирован: %1 (%2).\n\nСохранить новый документ?")
        .arg(which, why);
}

/// An index typed by hand that another document of the register has.
void refuseATakenIndex(TDM& dm, Dataset& documents) {
    std::string index = textOf(documents, "reg_index");
    if (index.empty())
        return;
    // The document's own number goes along so that its own index is not held against it; a record
    // without a number yet passes nullopt.
    Field number = documents.fieldByName("number");
    requireIndexFree(*dm.ADOConnection1.connection(), documents.tableName(),
                     number.isNull() ? std::nullopt : std::optional<int64_t>(number.value().asInteger()), index);
}

} // namespace

void askBeforeSavingADuplicate(TDM& dm, QWidget* window) {
    dm.ADOTableVihod.beforePost = [&dm](Dataset& documents) { refuseATakenIndex(dm, documents); };
    dm.ADOTableVhod.beforePost = [&dm, window](Dataset& documents) {
        refuseATakenIndex(dm, documents);
        // Only a new record is compared with the others; saving an edited one asks nothing.
        if (documents.state() != DatasetState::Insert)
            return;
        Field sender = documents.fieldByName("id_source");
        IncomingDocument document{sender.isNull() ? std::nullopt : std::optional<int64_t>(sender.value().asInteger()),
                                  textOf(documents, "sender_number"), textOf(documents, "sender_date"),
                                  textOf(documents, "tema"), textOf(documents, "date_priem")};
        std::optional<PossibleDuplicate> found = findPossibleDuplicate(*dm.ADOConnection1.connection(), document);
        if (!found)
            return;
        MessageBox::Request question{QMessageBox::Question, QStringLiteral("Возможный повтор"), describe(*found),
                                     QMessageBox::Yes | QMessageBox::No};
        // Any answer but Yes throws SaveDeclined, which guard swallows without an error box.
        if (MessageBox::show(window, question, QMessageBox::No) != QMessageBox::Yes)
            throw SaveDeclined();
    };
}

} // namespace docreg
