/*
 * Each helper checks `index` against the span first, so a source that sends fewer parameters than
 * declared causes no out-of-range access.
 */
#include "fernlink/outlook/uOutlookEventsParams.h"

namespace fernlink {

bool BoolParamAt(std::span<com::Variant> params, std::size_t index) {
    if (index >= params.size()) return false;
    // A present value that does not convert also reads as false.
    return params[index].ToBool().value_or(false);
}

com::Ptr<com::IDispatch> DispatchParamAt(std::span<com::Variant> params, std::size_t index) {
    if (index >= params.size()) return {};
    return params[index].ToDispatch().value_or(nullptr);
}

void WriteBoolParam(std::span<com::Variant> params, std::size_t index, bool value) {
    if (index < params.size()) params[index] = com::Variant(value);
}

}  // namespace fernlink
