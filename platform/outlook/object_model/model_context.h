#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/com/ptr.h"
#include "platform/mapi/session/imapi_session.h"

namespace outlook {

using com::HRESULT;
using com::ULONG;

// Where a button's PasteFace takes its picture from: the clipboard provider of the host.
class ClipboardSource {
public:
    virtual ~ClipboardSource() = default;
    // The bitmap on the clipboard (its bytes, in the provider's own encoding); nullopt when the
    // clipboard holds none.
    virtual std::optional<std::string> Bitmap() = 0;
};

// What every object of one Application shares.
struct ModelContext {
    com::Ptr<mapi::IMAPISession> session;
    // PasteFace fails while there is none.
    std::shared_ptr<ClipboardSource> clipboard;
    // When false, buttons made from now on offer no connection point (no
    // IConnectionPointContainer), as some Office versions' buttons do not.
    bool buttonConnectionPoints = true;
};

using ModelContextPtr = std::shared_ptr<ModelContext>;

}  // namespace outlook
