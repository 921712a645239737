#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"

namespace tnef_tool {

// A store file opened for the tool, with the folder its decoded messages go to ("Imported" under
// the root folder, created when missing).
struct ToolStore {
    com::Ptr<mapi::IMsgStore> store;
    com::Ptr<mapi::IMAPIFolder> imported;
};

// Opens the store file at `path`, creating it first when `create` is set and it does not exist.
// On failure *error says why.
std::optional<ToolStore> OpenToolStore(const std::filesystem::path& path, bool create,
                                       std::string& error);

// A directory of its own under the system temporary directory, removed with its content.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tnef_tool
