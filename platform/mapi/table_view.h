#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/com/ptr.h"
#include "platform/mapi/imapi_table.h"

namespace mapi {

// Where a table's rows come from: each call walks the current rows in their natural order.
class RowProvider {
public:
    virtual ~RowProvider() = default;
    // Calls `visit` for each row until it returns false; a failure code when the rows cannot be
    // read.
    [[nodiscard]] virtual HRESULT ForEachRow(
        const std::function<bool(const PropSource& row)>& visit) = 0;
    // The columns of a table before SetColumns.
    virtual PropTagArray DefaultColumns() const = 0;
    // About how many rows a walk will visit (0: unknown); lets a table reserve its memory once.
    virtual std::size_t SizeHint() { return 0; }
};

// A table over `provider`. `flags` may carry MAPI_UNICODE, which makes PT_UNSPECIFIED string
// columns come back as PT_UNICODE. A `string_chars` above 0 cuts single-valued string columns to
// that many characters (a UTF-16 pair is never split); restrictions and sorting see whole values.
com::Ptr<IMAPITable> CreateTableView(std::shared_ptr<RowProvider> provider, ULONG flags = 0,
                                     std::size_t string_chars = 0);

}  // namespace mapi
