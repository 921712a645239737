#pragma once

#include <vector>

#include "platform/mapi/prop_value.h"

namespace mapi {

// A table row: one value per column, in column order; a column the row lacks is PT_ERROR.
using Row = PropValues;
using RowSet = std::vector<Row>;

struct SortOrder {
    PropTag tag = PR_NULL;
    ULONG order = 0;  // TABLE_SORT_ASCEND or TABLE_SORT_DESCEND
    friend bool operator==(const SortOrder&, const SortOrder&) = default;
};
using SortOrderSet = std::vector<SortOrder>;

}  // namespace mapi
