#include "tools/tnef-tool/tool_store.h"

#include <stdlib.h>

#include <system_error>

#include "platform/mapi/flags.h"
#include "platform/mapi/pst/pst_provider.h"

namespace tnef_tool {

std::optional<ToolStore> OpenToolStore(const std::filesystem::path& path, bool create,
                                       std::string& error) {
    std::error_code ec;
    if (create && !std::filesystem::exists(path, ec)) {
        if (mapi::pst::CreateStore(path, "TNEF", &error) != mapi::S_OK) return std::nullopt;
    }
    ToolStore out;
    if (mapi::pst::OpenStore(path, mapi::MDB_WRITE, mapi::pst::kPersonalFoldersProviderUid,
                             out.store, &error) != mapi::S_OK) {
        return std::nullopt;
    }
    mapi::ULONG type = 0;
    com::Ptr<com::IUnknown> root;
    mapi::HRESULT hr = out.store->OpenEntry({}, nullptr, mapi::MAPI_BEST_ACCESS, type, root);
    auto root_folder = root.As<mapi::IMAPIFolder>();
    if (com::Succeeded(hr) && root_folder) {
        hr = root_folder->CreateFolder(mapi::FOLDER_GENERIC, "Imported", {}, nullptr,
                                       mapi::OPEN_IF_EXISTS, out.imported);
    }
    if (com::Failed(hr) || !out.imported) {
        error = "the folder for imported messages cannot be opened (" + com::HResultName(hr) + ")";
        return std::nullopt;
    }
    return out;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tnef-tool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + pattern);
    }
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tnef_tool
