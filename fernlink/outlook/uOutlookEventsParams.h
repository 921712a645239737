#pragma once

#include <span>

#include "platform/com/dispatch.h"

// Reading and writing event parameters that may be missing or of another type: a missing flag
// reads as false, a missing object as none, and a flag is written back only where the source
// passed one.
namespace fernlink {

bool BoolParamAt(std::span<com::Variant> params, std::size_t index);
com::Ptr<com::IDispatch> DispatchParamAt(std::span<com::Variant> params, std::size_t index);
void WriteBoolParam(std::span<com::Variant> params, std::size_t index, bool value);

}  // namespace fernlink
