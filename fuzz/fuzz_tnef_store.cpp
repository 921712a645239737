// TNEF streams read into a store message through OpenTnefStreamEx and ExtractProps, tolerantly
// as foreign streams are read: whatever is accepted must go into the message without failing,
// and the message must be written out again as a stream that reads back strictly. Attribute
// checksums are fixed up in half of the inputs, so that the input's structure rather than its
// sums is explored, while the other half reaches the tolerance of wrong sums.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/com/memory_stream.h"
#include "platform/mapi/codec_streams/tnef_stream.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tnef/reader.h"

namespace {

using namespace mapi;

// One store for the whole run, removed at exit.
class FuzzStore {
public:
    FuzzStore() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz-tnef-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        const auto path = dir_ / "fuzz.pst";
        if (pst::CreateStore(path, "Fuzz") != S_OK) std::abort();
        if (pst::OpenStore(path, MDB_WRITE, pst::kPersonalFoldersProviderUid, store_) != S_OK)
            std::abort();
        ULONG type = 0;
        com::Ptr<com::IUnknown> root;
        if (store_->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, root) != S_OK) std::abort();
        folder_ = root.As<IMAPIFolder>();
        if (!folder_) std::abort();
    }
    ~FuzzStore() {
        folder_.reset();
        store_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    com::Ptr<IMessage> NewMessage() {
        com::Ptr<IMessage> message;
        if (folder_->CreateMessage(nullptr, 0, message) != S_OK) std::abort();
        return message;
    }

private:
    std::filesystem::path dir_;
    com::Ptr<IMsgStore> store_;
    com::Ptr<IMAPIFolder> folder_;
};

// Rewrites each attribute's checksum to the sum of its data, as far as the attributes go.
void FixChecksums(std::vector<std::uint8_t>& s) {
    std::size_t at = 6;  // signature and key
    while (at + 9 <= s.size()) {
        std::uint32_t length = s[at + 5] | s[at + 6] << 8 | s[at + 7] << 16 |
                               static_cast<std::uint32_t>(s[at + 8]) << 24;
        std::size_t data = at + 9;
        if (length > s.size() - data || s.size() - data - length < 2) return;
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < length; ++i)
            sum = static_cast<std::uint16_t>(sum + s[data + i]);
        s[data + length] = static_cast<std::uint8_t>(sum);
        s[data + length + 1] = static_cast<std::uint8_t>(sum >> 8);
        at = data + length + 2;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FuzzStore store;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size % 2 == 0) FixChecksums(bytes);

    auto message = store.NewMessage();
    auto input = com::CreateMemoryStream(std::move(bytes));
    com::Ptr<ITnef> tnef;
    if (OpenTnefStreamEx(nullptr, input.get(), "winmail.dat", TNEF_DECODE, message.get(), 0,
                         nullptr, tnef) != S_OK) {
        return 0;
    }
    TnefProblems problems;
    if (tnef->ExtractProps(TNEF_PROP_EXCLUDE, nullptr, &problems) != S_OK) std::abort();

    auto output = com::CreateMemoryStream();
    if (OpenTnefStreamEx(nullptr, output.get(), "winmail.dat", TNEF_ENCODE, message.get(), 0,
                         nullptr, tnef) != S_OK ||
        tnef->AddProps(TNEF_PROP_EXCLUDE, 0, nullptr, nullptr) != S_OK) {
        std::abort();
    }
    // Embedded messages nested beyond what a stream may carry are refused on writing.
    HRESULT finished = tnef->Finish(0, nullptr, nullptr);
    if (finished == MAPI_E_TOO_COMPLEX) return 0;
    if (finished != S_OK) std::abort();
    if (!tnef::Decode(com::MemoryStreamData(output.get()))) std::abort();
    return 0;
}
