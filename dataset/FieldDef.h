// How a dataset's field is defined: a table column, or a lookup into another dataset.
#pragma once

#include "db/FieldKind.h"

#include <string>

namespace docreg {

class Dataset;

/// A read-through field: shows `resultField` of the row of `dataset` whose `matchField` equals this
/// row's `keyField`; setting it writes the matching key into `keyField`.
struct LookupDef {
    std::string keyField;
    Dataset* dataset = nullptr;
    std::string matchField;
    std::string resultField;
};

struct FieldDef {
    std::string name;
    FieldKind kind = FieldKind::Text;
    int size = 0;          ///< characters for Text fields and lookups; 0 where unlimited
    bool readOnly = false; ///< counters are always read-only
    /// Written on every save once it has been set, even to the value it had, and without the check that another
    /// desk left it as it was read: its value is recomputed from the database by whoever sets it (the registers'
    /// done mark, under the document's lock), so the newest computation is the right one.
    bool recomputed = false;
    bool isLookup = false;
    LookupDef lookup;

    static FieldDef column(std::string name, FieldKind kind, int size = 0) {
        FieldDef def;
        def.name = std::move(name);
        def.kind = kind;
        def.size = size;
        def.readOnly = kind == FieldKind::Counter;
        return def;
    }
    static FieldDef lookupField(std::string name, FieldKind kind, int size, LookupDef lookup) {
        FieldDef def;
        def.name = std::move(name);
        def.kind = kind;
        def.size = size;
        def.isLookup = true;
        def.lookup = std::move(lookup);
        return def;
    }
};

} // namespace docreg
