// Grid columns titled from the document schema.
#include "ui/SchemaColumn.h"

#include "store/Schema.h"

namespace docreg {

GridColumn schemaColumn(std::string_view table, const std::string& field, int width) {
    return {field, QString::fromStdString(fieldCaption(table, field)), width};
}

} // namespace docreg
