#pragma once

#include <cstdint>

#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/imapi_table.h"

namespace mapi {

// Reads a table whole: sets the columns (when given), the restriction (when given) and the sort
// order (when given), goes to the first row and returns every row. With `max_rows` above 0, a
// table holding more rows fails with MAPI_E_TABLE_TOO_BIG.
[[nodiscard]] HRESULT HrQueryAllRows(IMAPITable* table, const PropTagArray* columns,
                                     const Restriction* restriction, const SortOrderSet* sort,
                                     std::int32_t max_rows, RowSet& rows);

// One property: its value, or the error the object reported for it (MAPI_E_NOT_FOUND for a
// missing property).
[[nodiscard]] HRESULT HrGetOneProp(IMAPIProp* object, PropTag tag, PropValue& value);

// Sets one property; the problem SetProps reported for it, if any, is the result.
[[nodiscard]] HRESULT HrSetOneProp(IMAPIProp* object, const PropValue& value);

}  // namespace mapi
