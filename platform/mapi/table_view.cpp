#include "platform/mapi/table_view.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <optional>

#include "platform/com/object.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/known_flags.h"
#include "platform/mapi/prop_convert.h"

namespace mapi {
namespace {

class TableView final : public com::Object<IMAPITable> {
public:
    TableView(std::shared_ptr<RowProvider> provider, ULONG flags, std::size_t string_chars)
        : provider_(std::move(provider)),
          flags_(flags),
          string_chars_(string_chars),
          columns_(provider_->DefaultColumns()) {}

    HRESULT SetColumns(const PropTagArray& columns, ULONG flags) override {
        if (HasUnknownFlags(flags, kTableChangeFlags)) return MAPI_E_UNKNOWN_FLAGS;
        if (columns.empty()) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        columns_ = columns;
        loaded_ = false;
        return S_OK;
    }

    HRESULT QueryColumns(ULONG flags, PropTagArray& columns) override {
        if (HasUnknownFlags(flags, kQueryColumnsFlags)) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard lock(mutex_);
        columns = columns_;
        return S_OK;
    }

    HRESULT Restrict(const Restriction* restriction, ULONG flags) override {
        if (HasUnknownFlags(flags, kTableChangeFlags)) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard lock(mutex_);
        restriction_ = restriction ? std::optional<Restriction>(*restriction) : std::nullopt;
        loaded_ = false;
        cursor_ = 0;
        return S_OK;
    }

    HRESULT SortTable(const SortOrderSet& sort, ULONG flags) override {
        if (HasUnknownFlags(flags, kTableChangeFlags)) return MAPI_E_UNKNOWN_FLAGS;
        for (const auto& key : sort) {
            if (key.order != TABLE_SORT_ASCEND && key.order != TABLE_SORT_DESCEND) {
                return MAPI_E_INVALID_PARAMETER;
            }
        }
        std::lock_guard lock(mutex_);
        sort_ = sort;
        loaded_ = false;
        cursor_ = 0;
        return S_OK;
    }

    HRESULT GetRowCount(ULONG flags, ULONG& count) override {
        if (flags != 0) return MAPI_E_UNKNOWN_FLAGS;
        std::lock_guard lock(mutex_);
        if (HRESULT hr = Load(); com::Failed(hr)) return hr;
        count = static_cast<ULONG>(count_);
        return S_OK;
    }

    HRESULT SeekRow(ULONG bookmark, std::int32_t row_count, std::int32_t* rows_sought) override {
        std::lock_guard lock(mutex_);
        if (bookmark == BOOKMARK_BEGINNING) loaded_ = false;
        if (HRESULT hr = Load(); com::Failed(hr)) return hr;
        std::int64_t base = 0;
        switch (bookmark) {
            case BOOKMARK_BEGINNING:
                base = 0;
                break;
            case BOOKMARK_CURRENT:
                base = static_cast<std::int64_t>(cursor_);
                break;
            case BOOKMARK_END:
                base = static_cast<std::int64_t>(count_);
                break;
            default:
                return MAPI_E_INVALID_BOOKMARK;
        }
        std::int64_t target =
            std::clamp<std::int64_t>(base + row_count, 0, static_cast<std::int64_t>(count_));
        if (rows_sought) *rows_sought = static_cast<std::int32_t>(target - base);
        cursor_ = static_cast<std::size_t>(target);
        return S_OK;
    }

    HRESULT QueryPosition(ULONG& row, ULONG& numerator, ULONG& denominator) override {
        std::lock_guard lock(mutex_);
        if (HRESULT hr = Load(); com::Failed(hr)) return hr;
        row = static_cast<ULONG>(cursor_);
        numerator = static_cast<ULONG>(cursor_);
        denominator = static_cast<ULONG>(std::max<std::size_t>(count_, 1));
        return S_OK;
    }

    HRESULT QueryRows(std::int32_t row_count, ULONG flags, RowSet& rows) override {
        rows.clear();
        if (HasUnknownFlags(flags, kQueryRowsFlags)) return MAPI_E_UNKNOWN_FLAGS;
        if (row_count == 0) return MAPI_E_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        if (HRESULT hr = Load(); com::Failed(hr)) return hr;
        std::size_t first = cursor_;
        std::size_t last = cursor_;
        if (row_count > 0) {
            last = cursor_ +
                   std::min<std::size_t>(static_cast<std::size_t>(row_count), count_ - cursor_);
        } else {
            auto back = static_cast<std::size_t>(-static_cast<std::int64_t>(row_count));
            first = cursor_ - std::min(back, cursor_);
        }
        if (first < handed_out_) {
            // Those rows were handed out already: read the table again to give them once more.
            loaded_ = false;
            if (HRESULT hr = Load(); com::Failed(hr)) return hr;
            last = std::min(last, count_);
            first = std::min(first, last);
        }
        bool advance = (flags & TBL_NOADVANCE) == 0;
        if (advance && row_count > 0 && first == 0 && last == count_) {
            // The whole table read forward, the usual case: hand the rows over as they are.
            rows = std::move(rows_);
            rows_.clear();
            handed_out_ = last;
        } else if (advance && row_count > 0) {
            rows.assign(std::make_move_iterator(rows_.begin() + static_cast<std::ptrdiff_t>(first)),
                        std::make_move_iterator(rows_.begin() + static_cast<std::ptrdiff_t>(last)));
            handed_out_ = last;
        } else {
            rows.assign(rows_.begin() + static_cast<std::ptrdiff_t>(first),
                        rows_.begin() + static_cast<std::ptrdiff_t>(last));
        }
        if (advance) cursor_ = row_count > 0 ? last : first;
        return S_OK;
    }

private:
    // Reads the rows of the provider through the restriction, column set and sort order.
    HRESULT Load() {
        if (loaded_) return S_OK;
        RowSet rows;
        rows.reserve(provider_->SizeHint());
        std::vector<Row> keys;
        HRESULT hr = provider_->ForEachRow([&](const PropSource& source) {
            if (restriction_ && !Evaluate(*restriction_, source)) return true;
            Row row;
            row.reserve(columns_.size());
            for (PropTag column : columns_) {
                row.push_back(Cut(ResolveRequest(source.Lookup(column), column, flags_)));
            }
            rows.push_back(std::move(row));
            if (!sort_.empty()) {
                Row key;
                for (const auto& order : sort_) {
                    key.push_back(ResolveRequest(source.Lookup(order.tag), order.tag, flags_));
                }
                keys.push_back(std::move(key));
            }
            return true;
        });
        if (com::Failed(hr)) return hr;
        if (!sort_.empty()) rows = Sorted(std::move(rows), keys);
        rows_ = std::move(rows);
        count_ = rows_.size();
        cursor_ = std::min(cursor_, count_);
        handed_out_ = 0;
        loaded_ = true;
        return S_OK;
    }

    PropValue Cut(PropValue value) const {
        if (string_chars_ == 0) return value;
        if (auto* text = std::get_if<std::string>(&value.value);
            text && text->size() > string_chars_) {
            text->resize(string_chars_);
        } else if (auto* wide = std::get_if<std::u16string>(&value.value);
                   wide && wide->size() > string_chars_) {
            std::size_t keep = string_chars_;
            const char16_t last = (*wide)[keep - 1];
            if (last >= 0xD800 && last <= 0xDBFF) --keep;  // the first half of a pair
            wide->resize(keep);
        }
        return value;
    }

    RowSet Sorted(RowSet rows, const std::vector<Row>& keys) const {
        std::vector<std::size_t> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            for (std::size_t k = 0; k < sort_.size(); ++k) {
                const PropValue& x = keys[a][k];
                const PropValue& y = keys[b][k];
                // Rows without the value come last in either direction.
                if (x.IsError() != y.IsError()) return y.IsError();
                auto c = CompareValues(x, y).value_or(0);
                if (c != 0) return sort_[k].order == TABLE_SORT_DESCEND ? c > 0 : c < 0;
            }
            return false;
        });
        RowSet sorted;
        sorted.reserve(rows.size());
        for (std::size_t i : order)
            sorted.push_back(std::move(rows[i]));
        return sorted;
    }

    std::mutex mutex_;
    std::shared_ptr<RowProvider> provider_;
    ULONG flags_;
    std::size_t string_chars_;
    PropTagArray columns_;
    std::optional<Restriction> restriction_;
    SortOrderSet sort_;
    bool loaded_ = false;
    RowSet rows_;                 // emptied once handed out whole
    std::size_t count_ = 0;       // rows in the snapshot
    std::size_t handed_out_ = 0;  // rows before this index were moved out by QueryRows
    std::size_t cursor_ = 0;
};

}  // namespace

com::Ptr<IMAPITable> CreateTableView(std::shared_ptr<RowProvider> provider, ULONG flags,
                                     std::size_t string_chars) {
    return com::MakeObject<TableView>(std::move(provider), flags, string_chars);
}

}  // namespace mapi
