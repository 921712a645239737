#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/mapi/restriction.h"
#include "platform/mapi/row.h"

namespace mapi {

// A table of rows (contents, hierarchy, attachments, recipients, stores, services ...). The rows
// are read when the table is first queried and again whenever its column set, restriction or
// sort order changes, it is positioned at its beginning (SeekRow with BOOKMARK_BEGINNING), or rows
// it has handed out going forward are asked for again: a table reflects its object at those
// moments.
class IMAPITable : public com::IUnknown {
public:
    using Base = com::IUnknown;
    static constexpr com::IID iid{0x00020301, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // The columns later rows hold, in this order (MAPI_E_INVALID_PARAMETER when empty).
    [[nodiscard]] virtual HRESULT SetColumns(const PropTagArray& columns, ULONG flags) = 0;
    [[nodiscard]] virtual HRESULT QueryColumns(ULONG flags, PropTagArray& columns) = 0;
    // Only rows matching `restriction` are seen; nullptr removes the restriction.
    [[nodiscard]] virtual HRESULT Restrict(const Restriction* restriction, ULONG flags) = 0;
    // Stable sort by the given columns; an empty set keeps the table's natural order.
    [[nodiscard]] virtual HRESULT SortTable(const SortOrderSet& sort, ULONG flags) = 0;
    [[nodiscard]] virtual HRESULT GetRowCount(ULONG flags, ULONG& count) = 0;
    // Moves the cursor `row_count` rows (negative: backwards) from the bookmark
    // (BOOKMARK_BEGINNING, _CURRENT, _END); *rows_sought gets the distance moved.
    [[nodiscard]] virtual HRESULT SeekRow(ULONG bookmark, std::int32_t row_count,
                                          std::int32_t* rows_sought) = 0;
    [[nodiscard]] virtual HRESULT QueryPosition(ULONG& row, ULONG& numerator,
                                                ULONG& denominator) = 0;
    // Up to `row_count` rows from the cursor (backwards when negative), advancing it unless
    // `flags` has TBL_NOADVANCE. An empty set means the cursor is at the end.
    [[nodiscard]] virtual HRESULT QueryRows(std::int32_t row_count, ULONG flags, RowSet& rows) = 0;
};

inline constexpr const com::IID& IID_IMAPITable = IMAPITable::iid;

}  // namespace mapi
