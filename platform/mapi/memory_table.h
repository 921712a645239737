#pragma once

#include <vector>

#include "platform/com/ptr.h"
#include "platform/mapi/imapi_table.h"
#include "platform/mapi/property_bag.h"

namespace mapi {

// A table over rows held in memory (a copy taken now). Each row is a set of properties, looked
// up by identifier; `default_columns` are the columns before SetColumns.
com::Ptr<IMAPITable> CreateMemoryTable(std::vector<PropertyBag> rows, PropTagArray default_columns,
                                       ULONG flags = 0);

// The same for rows given as property lists (later values win over earlier ones with the same
// identifier).
com::Ptr<IMAPITable> CreateMemoryTable(const std::vector<PropValues>& rows,
                                       PropTagArray default_columns, ULONG flags = 0);

}  // namespace mapi
