// Numbering a statement's marks and writing its parameters as text, bytes as they are.
#include "db/PostgresStatement.h"

#include "db/DatabaseError.h"
#include "db/PostgresPlaceholders.h"

namespace docreg {

// Every parameter gets one slot in values_: integers are rendered into integers_ and pointed to
// there, while text and blobs are pointed to directly. The count is checked first, since libpq
// reads as many entries as it is told there are.
PostgresStatement::PostgresStatement(std::string_view sql, const std::vector<Value>& parameters) {
    NumberedStatement statement = numberPlaceholders(sql);
    if (statement.parameterCount != static_cast<int>(parameters.size()))
        throw DatabaseError("The statement expects " + std::to_string(statement.parameterCount) + " parameters, " +
                            std::to_string(parameters.size()) + " were given");
    text_ = std::move(statement.text);
    // Sized once, before the loop: values_ keeps pointers into these strings, and growing the
    // vector later would move them and leave the pointers dangling.
    integers_.resize(parameters.size());
    // A value that is no integer, text or blob keeps its null pointer, which libpq sends as NULL.
    values_.assign(parameters.size(), nullptr);
    for (size_t i = 0; i < parameters.size(); ++i) {
        const Value& value = parameters[i];
        if (value.isInteger())
            values_[i] = (integers_[i] = std::to_string(value.asInteger())).c_str();
        else if (value.isText())
            values_[i] = value.asText().c_str();
        else if (value.isBlob()) {
            // The first blob creates both arrays, zero-filled, so the parameters around it stay
            // text.
            if (formats_.empty()) {
                formats_.assign(parameters.size(), 0);
                lengths_.assign(parameters.size(), 0);
            }
            formats_[i] = 1;
            lengths_[i] = static_cast<int>(value.asBlob().size());
            values_[i] = value.asBlob().data();
        }
    }
}

} // namespace docreg
