#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/com/ptr.h"
#include "platform/mapi/session/imapi_session.h"
#include "platform/win/clipboard.h"

namespace outlook {

using com::HRESULT;
using com::ULONG;

// Where a button's PasteFace takes its picture from: the clipboard provider of the host.
class ClipboardSource {
public:
    virtual ~ClipboardSource() = default;
    // The bitmap on the clipboard; nullopt when the clipboard holds none.
    virtual std::optional<win::Bitmap> Bitmap() = 0;
};

// The process's clipboard (win::GetClipboardProvider), what the host uses unless told otherwise.
std::shared_ptr<ClipboardSource> SystemClipboard();

// What every object of one Application shares.
struct ModelContext {
    com::Ptr<mapi::IMAPISession> session;
    // Where PasteFace reads; it fails while there is none.
    std::shared_ptr<ClipboardSource> clipboard = SystemClipboard();
    // When false, buttons made from now on offer no connection point (no
    // IConnectionPointContainer), as some Office versions' buttons do not.
    bool buttonConnectionPoints = true;
};

using ModelContextPtr = std::shared_ptr<ModelContext>;

}  // namespace outlook
