#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/mapi/codec_streams/itnef.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/prop_value.h"

namespace mapi::codec_streams::test {

// A store file of its own with one folder to put messages in.
class ScratchStore {
public:
    explicit ScratchStore(const std::filesystem::path& path);

    IMsgStore* store() const { return store_.get(); }
    // A new, unsaved message of the folder.
    com::Ptr<IMessage> NewMessage() const;
    // A saved message opened again from the store file.
    com::Ptr<IMessage> Reopen(IMessage* saved) const;
    // Maps `count` names that no test uses, so that this store's identifiers of later names
    // differ from those of a fresh store.
    void ShiftNamedIds(int count) const;

private:
    com::Ptr<IMsgStore> store_;
    com::Ptr<IMAPIFolder> folder_;
};

// What a message holds, for comparisons: every property (strings in their Unicode form, named
// ones by name) except those the store assigns, and its attachments and embedded messages in the
// same form, one line each, big binaries by size and digest.
std::string Describe(IMessage* message);

// The message written as a TNEF stream through OpenTnefStreamEx, AddProps and Finish.
Binary Encode(IMessage* message, ULONG select = TNEF_PROP_EXCLUDE, const PropTagArray& tags = {},
              std::uint16_t key = 0x1234);

// The stream read into `message` through OpenTnefStreamEx and ExtractProps; the result of the
// first call that failed.
HRESULT Decode(const Binary& stream, IMessage* message, ULONG select = TNEF_PROP_EXCLUDE,
               const PropTagArray& tags = {}, TnefProblems* problems = nullptr,
               std::string* error = nullptr);

// One property of an object (PT_ERROR when it has none).
PropValue Prop(IMAPIProp* object, PropTag tag);  // large values read through a stream

// Whole content of a stream from its current position.
Binary ReadAll(com::IStream* stream);

}  // namespace mapi::codec_streams::test
