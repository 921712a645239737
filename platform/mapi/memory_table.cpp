#include "platform/mapi/memory_table.h"

#include "platform/mapi/table_view.h"

namespace mapi {
namespace {

class BagSource final : public PropSource {
public:
    explicit BagSource(const PropertyBag& bag) : bag_(bag) {}
    std::optional<PropValue> Lookup(PropTag tag) const override {
        const PropValue* value = bag_.Find(tag);
        return value ? std::optional<PropValue>(*value) : std::nullopt;
    }

private:
    const PropertyBag& bag_;
};

class MemoryRows final : public RowProvider {
public:
    MemoryRows(std::vector<PropertyBag> rows, PropTagArray columns)
        : rows_(std::move(rows)), columns_(std::move(columns)) {}

    HRESULT ForEachRow(const std::function<bool(const PropSource&)>& visit) override {
        for (const auto& row : rows_) {
            if (!visit(BagSource(row))) break;
        }
        return S_OK;
    }
    PropTagArray DefaultColumns() const override { return columns_; }

private:
    std::vector<PropertyBag> rows_;
    PropTagArray columns_;
};

}  // namespace

com::Ptr<IMAPITable> CreateMemoryTable(std::vector<PropertyBag> rows, PropTagArray default_columns,
                                       ULONG flags) {
    return CreateTableView(
        std::make_shared<MemoryRows>(std::move(rows), std::move(default_columns)), flags);
}

com::Ptr<IMAPITable> CreateMemoryTable(const std::vector<PropValues>& rows,
                                       PropTagArray default_columns, ULONG flags) {
    std::vector<PropertyBag> bags;
    bags.reserve(rows.size());
    for (const auto& row : rows) {
        PropertyBag bag;
        for (const auto& value : row) {
            if (!value.IsError()) bag.Set(value);
        }
        bags.push_back(std::move(bag));
    }
    return CreateMemoryTable(std::move(bags), std::move(default_columns), flags);
}

}  // namespace mapi
