#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/stream.h"
#include "platform/mapi/iattach.h"
#include "platform/mapi/imessage.h"

namespace fernlink::syncstate {

// The sync log message's attachment: the first row of its attachment table, opened with best
// access. With `create`, a message without attachment gets a new one carrying the log's
// attachment properties (by value, "Vesk Sync Log", "Log.bin", rendering position -1); it joins
// the message when saved. Empty on failure.
com::Ptr<mapi::IAttach> OpenSyncLogAttachment(mapi::IMessage* message, bool create);

// Everything from the stream's start to its end, read in chunks, so that a size the stream
// claims is never trusted for an allocation. Nothing when a read fails.
std::optional<std::vector<std::uint8_t>> ReadWholeStream(com::IStream* stream);

// Writes all of `bytes` at the stream's position; a short write is STG_E_WRITEFAULT.
com::HRESULT WriteAll(com::IStream* stream, std::span<const std::uint8_t> bytes);

// Writes `bytes` at `offset`.
com::HRESULT WriteAt(com::IStream* stream, std::uint64_t offset,
                     std::span<const std::uint8_t> bytes);

}  // namespace fernlink::syncstate
