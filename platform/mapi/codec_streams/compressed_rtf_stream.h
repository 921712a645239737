#pragma once

#include "platform/com/ptr.h"
#include "platform/com/stream.h"
#include "platform/mapi/prop_tag.h"

namespace mapi {

// With MAPI_MODIFY: write the text as it is, in the uncompressed form.
inline constexpr ULONG STORE_UNCOMPRESSED_RTF = 0x00008000;

// Wraps a stream holding compressed RTF (PR_RTF_COMPRESSED) as a stream of RTF text.
// - Reading (no MAPI_MODIFY): the text is decompressed as it is read, from the compressed
//   stream's current position; both the compressed and the uncompressed form are read. Stat
//   gives the text size the header announces. Once the text is exhausted, a compressed stream
//   that ended early, lacks its end marker or fails its CRC makes Read return
//   MAPI_E_CORRUPT_DATA (the text before the damage has been handed out by then); so does a
//   header that cannot be read, on the first Read. Seek can only move forward.
// - Writing (MAPI_MODIFY): the wrapper starts empty and is an ordinary stream of text; Commit
//   compresses the text (STORE_UNCOMPRESSED_RTF: stores it uncompressed) and replaces the
//   compressed stream's content from the position it had when wrapped; the caller then commits
//   the compressed stream. Text never committed is dropped with the wrapper.
// MAPI_E_INVALID_PARAMETER for a null stream, MAPI_E_UNKNOWN_FLAGS for other flags.
[[nodiscard]] HRESULT WrapCompressedRTFStream(com::IStream* compressed, ULONG flags,
                                              com::Ptr<com::IStream>& text);

}  // namespace mapi
