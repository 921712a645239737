#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ptr.h"
#include "platform/com/stream.h"
#include "platform/mapi/codec_streams/itnef.h"
#include "platform/mapi/imessage.h"

namespace mapi {

// Opens a TNEF stream on `stream` for `message`.
// - TNEF_ENCODE: the message is the source; Finish writes the stream at its current position.
//   `stream_name` (the attachment's file name, "winmail.dat") must not be empty; `key` goes into
//   the stream.
// - TNEF_DECODE: the message is the destination; the stream is read now, from its current
//   position to its end, so a stream that cannot be read fails here (MAPI_E_CORRUPT_DATA, with
//   a text for the user in *error) before anything is written. Streams come from other programs:
//   a wrong checksum is tolerated, and an unknown attribute level or an attribute cut off ends
//   the stream there, keeping what came before; each such irregularity is a line in *warnings.
//   With TNEF_STRICT_DECODE any of them fails the stream instead.
// `support` and `address_book` may be null. MAPI_E_INVALID_PARAMETER for a null stream or
// message, MAPI_E_UNKNOWN_FLAGS for flags other than the TNEF_ modes.
[[nodiscard]] HRESULT OpenTnefStreamEx(void* support, com::IStream* stream,
                                       std::string_view stream_name, ULONG flags, IMessage* message,
                                       std::uint16_t key, IAddrBook* address_book,
                                       com::Ptr<ITnef>& tnef, std::string* error = nullptr,
                                       std::vector<std::string>* warnings = nullptr);

}  // namespace mapi
