// The refusal to delete a reference list's entry that documents still use.
#pragma once

#include <cstdint>
#include <string>

namespace docreg {

/// "Запись «ООО «Вектор»» нельзя удалить: она указана в 8 документах. …", with the number of documents in its
/// Russian form.
std::string entryInUseMessage(const std::string& entry, int64_t documents);

} // namespace docreg
