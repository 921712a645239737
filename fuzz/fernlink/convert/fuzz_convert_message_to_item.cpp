// Outside mail through TextToMessage and MessageToItem into a store message, and the item back
// out through ItemToMessage: every step comes back, no item is half-refused, no file is left.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fernlink/convert/uImport.h"
#include "fuzz/mime/fuzz_temp_dir.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/pst/pst_provider.h"

namespace {

struct Store {
    Store() {
        const auto path = fl::fuzz::FuzzTempDir() / "fuzz.pst";
        if (mapi::pst::CreateStore(path, "Fuzz") != mapi::S_OK) std::abort();
        if (mapi::pst::OpenStore(path, mapi::MDB_WRITE, mapi::pst::kPersonalFoldersProviderUid,
                                 store) != mapi::S_OK)
            std::abort();
        mapi::ULONG type = 0;
        com::Ptr<com::IUnknown> root;
        if (store->OpenEntry({}, nullptr, mapi::MAPI_BEST_ACCESS, type, root) != mapi::S_OK)
            std::abort();
        if (root.As<mapi::IMAPIFolder>()->CreateFolder(mapi::FOLDER_GENERIC, "Items", {}, nullptr,
                                                       0, folder) != mapi::S_OK)
            std::abort();
        std::filesystem::create_directories(tempDir);
    }
    com::Ptr<mapi::IMessage> NewMessage() {
        com::Ptr<mapi::IMessage> message;
        if (folder->CreateMessage(nullptr, 0, message) != mapi::S_OK) std::abort();
        return message;
    }
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> folder;
    std::filesystem::path tempDir = fl::fuzz::FuzzTempDir() / "parts";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Store store;
    fernlink::TMsgImport convert(nullptr, store.tempDir);
    {
        mime::TIdMessage msg;
        if (!convert.TextToMessage(std::string_view(reinterpret_cast<const char*>(data), size), msg)
                 .ok())
            return 0;
        auto item = store.NewMessage();
        const fernlink::TImportResult result = convert.MessageToItem(msg, item.get(), false);
        if (!result.ok()) std::abort();  // a new message takes every header property
        fl::fuzz::RequireEmpty(store.tempDir);
        if (result.Code == fernlink::TImportCode::PrivateWithheld) return 0;

        mime::TIdMessage out;
        std::string text;
        if (!convert.ItemToMessage(item.get(), out).ok()) std::abort();
        if (!convert.MessageToText(out, text).ok()) std::abort();
    }
    fl::fuzz::RequireEmpty(store.tempDir);
    return 0;
}
