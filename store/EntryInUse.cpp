// Wording the refusal to delete a reference list's entry in use.
#include "store/EntryInUse.h"

namespace docreg {

std::string entryInUseMessage(const std::string& entry, int64_t documents) {
    // "в 1 документе", "в 21 документе", but "в 11 документах", "в 2 документах", "в 5 документах".
    bool singular = documents % 10 == 1 && documents % 100 != 11;
    return "Запись «" + entry + "» нельзя удалить: она указана в " + std::to_string(documents) +
           (singular ? " документе" : " документах") +
           ". Сначала выберите в этих документах другое значение или удалите их.";
}

} // namespace docreg
