#include "platform/mapi/mapi_util.h"

#include <limits>

#include "platform/mapi/flags.h"

namespace mapi {

HRESULT HrQueryAllRows(IMAPITable* table, const PropTagArray* columns,
                       const Restriction* restriction, const SortOrderSet* sort,
                       std::int32_t max_rows, RowSet& rows) {
    rows.clear();
    if (table == nullptr) return MAPI_E_INVALID_PARAMETER;
    HRESULT hr = S_OK;
    if (columns && com::Failed(hr = table->SetColumns(*columns, TBL_BATCH))) return hr;
    if (restriction && com::Failed(hr = table->Restrict(restriction, TBL_BATCH))) return hr;
    if (sort && com::Failed(hr = table->SortTable(*sort, TBL_BATCH))) return hr;
    if (com::Failed(hr = table->SeekRow(BOOKMARK_BEGINNING, 0, nullptr))) return hr;
    std::int32_t limit = max_rows > 0 ? max_rows : std::numeric_limits<std::int32_t>::max();
    if (com::Failed(hr = table->QueryRows(limit, 0, rows))) return hr;
    if (max_rows > 0 && static_cast<std::int32_t>(rows.size()) == max_rows) {
        RowSet more;
        if (com::Failed(hr = table->QueryRows(1, TBL_NOADVANCE, more))) return hr;
        if (!more.empty()) {
            rows.clear();
            return MAPI_E_TABLE_TOO_BIG;
        }
    }
    return S_OK;
}

HRESULT HrGetOneProp(IMAPIProp* object, PropTag tag, PropValue& value) {
    if (object == nullptr) return MAPI_E_INVALID_PARAMETER;
    PropTagArray tags{tag};
    PropValues values;
    HRESULT hr = object->GetProps(&tags, 0, values);
    if (com::Failed(hr)) return hr;
    if (values.size() != 1) return MAPI_E_CALL_FAILED;
    if (values[0].IsError()) return values[0].Error();
    value = std::move(values[0]);
    return S_OK;
}

HRESULT HrSetOneProp(IMAPIProp* object, const PropValue& value) {
    if (object == nullptr) return MAPI_E_INVALID_PARAMETER;
    PropProblems problems;
    HRESULT hr = object->SetProps({value}, &problems);
    if (com::Failed(hr)) return hr;
    return problems.empty() ? S_OK : problems.front().scode;
}

}  // namespace mapi
