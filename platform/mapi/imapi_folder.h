#pragma once

#include <string_view>

#include "platform/mapi/imapi_container.h"
#include "platform/mapi/imessage.h"

namespace mapi {

// A folder. Its own properties are not transacted: SetProps applies at once.
class IMAPIFolder : public IMAPIContainer {
public:
    using Base = IMAPIContainer;
    static constexpr com::IID iid{0x0002030C, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

    // A new message of the folder (MAPI_ASSOCIATED: an associated one); it exists once saved.
    [[nodiscard]] virtual HRESULT CreateMessage(const com::IID* iid, ULONG flags,
                                                com::Ptr<IMessage>& message) = 0;
    // Copies (MESSAGE_MOVE: moves) messages of this folder to `destination`. A moved message keeps
    // its entry identifier within the store. Identifiers not found in this folder are skipped and
    // the call returns MAPI_W_PARTIAL_COMPLETION.
    [[nodiscard]] virtual HRESULT CopyMessages(const EntryList& messages, const com::IID* iid,
                                               IMAPIFolder* destination, ULONG flags) = 0;
    // Deletes messages of this folder; as CopyMessages for identifiers not found.
    [[nodiscard]] virtual HRESULT DeleteMessages(const EntryList& messages, ULONG flags) = 0;

    // A new subfolder (FOLDER_GENERIC). `name` and `comment` are Windows-1252 text, UTF-8 with
    // MAPI_UNICODE. A subfolder of the same name (letter case ignored) is MAPI_E_COLLISION, or is
    // opened with OPEN_IF_EXISTS.
    [[nodiscard]] virtual HRESULT CreateFolder(ULONG folder_type, std::string_view name,
                                               std::string_view comment, const com::IID* iid,
                                               ULONG flags, com::Ptr<IMAPIFolder>& folder) = 0;
    // Copies (FOLDER_MOVE: moves) subfolder `entry_id` into `destination`, renamed to `new_name`
    // when it is not empty; COPY_SUBFOLDERS copies the subtree too.
    [[nodiscard]] virtual HRESULT CopyFolder(EntryIdRef entry_id, const com::IID* iid,
                                             IMAPIFolder* destination, std::string_view new_name,
                                             ULONG flags) = 0;
    // Deletes subfolder `entry_id` with everything in it. Subfolders need DEL_FOLDERS
    // (MAPI_E_HAS_FOLDERS otherwise) and messages anywhere in the subtree need DEL_MESSAGES
    // (MAPI_E_HAS_MESSAGES otherwise); associated messages go with their folder.
    [[nodiscard]] virtual HRESULT DeleteFolder(EntryIdRef entry_id, ULONG flags) = 0;
    // Deletes every message and subfolder (associated messages too with DEL_ASSOCIATED).
    [[nodiscard]] virtual HRESULT EmptyFolder(ULONG flags) = 0;
};

inline constexpr const com::IID& IID_IMAPIFolder = IMAPIFolder::iid;

}  // namespace mapi
