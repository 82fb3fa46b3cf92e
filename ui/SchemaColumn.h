// A grid column titled with the caption the document schema gives its field.
#pragma once

#include "ui/DatasetTableModel.h"

#include <string>
#include <string_view>

namespace docreg {

/// The column of `field` of the dataset of the schema's `table`, `width` pixels wide (0: the field's default).
GridColumn schemaColumn(std::string_view table, const std::string& field, int width = 0);

} // namespace docreg
