#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/unknown.h"
#include "platform/mapi/prop_tag.h"

namespace mapi {

// OpenTnefStreamEx modes. TNEF_BEST_DATA, TNEF_COMPATIBILITY and TNEF_PURE are accepted; the
// writer always produces the complete property lists together with the legacy attributes older
// readers look for.
inline constexpr ULONG TNEF_DECODE = 0x00000000;
inline constexpr ULONG TNEF_ENCODE = 0x00000002;
inline constexpr ULONG TNEF_PURE = 0x00010000;
inline constexpr ULONG TNEF_COMPATIBILITY = 0x00020000;
inline constexpr ULONG TNEF_BEST_DATA = 0x00040000;
// The stand-in's own: decode refusing any damage (a wrong checksum, an unknown attribute level,
// an attribute cut off). Without it a damaged stream is read as far as it can be trusted.
inline constexpr ULONG TNEF_STRICT_DECODE = 0x80000000;

// AddProps and ExtractProps selections.
inline constexpr ULONG TNEF_PROP_INCLUDE = 0x00000001;
inline constexpr ULONG TNEF_PROP_EXCLUDE = 0x00000002;

// Naming these in a selection stands for the attachments and the recipient table of the message.
inline constexpr PropTag PR_MESSAGE_RECIPIENTS = PROP_TAG(PT_OBJECT, 0x0E12);
inline constexpr PropTag PR_MESSAGE_ATTACHMENTS = PROP_TAG(PT_OBJECT, 0x0E13);

// TNEF attributes that problems refer to.
inline constexpr ULONG kTnefAttMAPIProps = 0x00069003;
inline constexpr ULONG kTnefAttRecipTable = 0x00069004;
inline constexpr ULONG kTnefAttAttachment = 0x00069005;

// A property that could not be carried across: where it was (component 0 for the message, else
// 1 + the position of its top-level attachment), the attribute that held it, its tag and why.
struct TnefProblem {
    ULONG component = 0;
    ULONG attribute = 0;
    PropTag tag = PR_NULL;
    HRESULT scode = S_OK;
    friend bool operator==(const TnefProblem&, const TnefProblem&) = default;
};
using TnefProblems = std::vector<TnefProblem>;

// The address book of a session. Resolving recipients needs none yet, so it may be null.
class IAddrBook;

// A TNEF stream opened by OpenTnefStreamEx on a message, either to write the message into the
// stream (TNEF_ENCODE: AddProps, then Finish) or to read the stream into the message
// (TNEF_DECODE: ExtractProps).
class ITnef : public com::IUnknown {
public:
    using Base = com::IUnknown;
    // The stand-in's own interface identifier.
    static constexpr com::IID iid{
        0x6B1F4C2E, 0x93A1, 0x4D57, {0x8E, 0x0B, 0x5C, 0x2D, 0x71, 0xA4, 0x3F, 0x90}};

    // Encoding: chooses what Finish writes. TNEF_PROP_EXCLUDE takes every property of the
    // message and of its attachments except those of `tags` (an empty or null list: all of them),
    // and every attachment with its data, embedded messages included, unless
    // PR_MESSAGE_ATTACHMENTS is listed; TNEF_PROP_INCLUDE takes only the listed ones (attachments
    // when PR_MESSAGE_ATTACHMENTS is listed). Properties are matched by identifier, whatever the
    // type in the list. The message is read now; later calls add to what was chosen. `element_id`
    // and `data` must be 0 and null. MAPI_E_NO_SUPPORT on a stream opened for decoding.
    [[nodiscard]] virtual HRESULT AddProps(ULONG flags, ULONG element_id, void* data,
                                           const PropTagArray* tags) = 0;

    // Decoding: writes the stream's properties into the message, chosen as for AddProps, with the
    // attachments (created with their data and properties; embedded messages through
    // PR_ATTACH_DATA_OBJ) and the recipient table when the stream carries one (unless
    // PR_MESSAGE_RECIPIENTS is excluded). Named properties get their identifiers from the
    // message's store, created where missing. The message itself is not saved; attachments and
    // embedded messages are saved into it. Properties the message refuses (computed ones, types
    // the store cannot hold) are listed in *problems and do not fail the call. MAPI_E_NO_SUPPORT
    // on a stream opened for encoding.
    [[nodiscard]] virtual HRESULT ExtractProps(ULONG flags, const PropTagArray* tags,
                                               TnefProblems* problems) = 0;

    // Encoding: writes the stream at its current position and reports its key in *key (when
    // given). Properties that could not be written are listed in *problems. The caller commits
    // and closes the stream. MAPI_E_CORRUPT_DATA when the chosen content cannot be encoded.
    [[nodiscard]] virtual HRESULT Finish(ULONG flags, std::uint16_t* key,
                                         TnefProblems* problems) = 0;
};

inline constexpr const com::IID& IID_ITnef = ITnef::iid;

}  // namespace mapi
