#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/mapi/pst/blob_codec.h"
#include "platform/mapi/pst/message_data.h"
#include "platform/mapi/pst/store_file.h"

namespace mapi::pst {

// Row-level operations on the store file, each inside the caller's transaction. They raise
// ProviderError for damaged records.

struct FolderRow {
    std::int64_t id = 0;
    std::optional<std::int64_t> parent;  // none for the root folder
    PropertyBag props;
};

std::optional<FolderRow> LoadFolder(Database& db, std::int64_t id);
bool FolderExists(Database& db, std::int64_t id);
// The subfolders of `parent`, in creation order.
std::vector<FolderRow> ChildFolders(Database& db, std::int64_t parent);
bool HasSubfolders(Database& db, std::int64_t id);
std::int64_t CountMessages(Database& db, std::int64_t folder, bool associated);
void StoreFolderProps(Database& db, std::int64_t id, const PropertyBag& props);
std::int64_t InsertFolder(StoreFile& file, Database& db, std::int64_t parent,
                          const PropertyBag& props);
// `folder` and every folder below it (`folder` first).
std::vector<std::int64_t> Subtree(Database& db, std::int64_t folder);
// The child of `parent` whose display name equals `name` ignoring letter case (except `ignore`).
std::optional<std::int64_t> ChildNamed(Database& db, std::int64_t parent,
                                       const std::u16string& name, std::int64_t ignore = 0);
// The display name of a folder as UTF-16 (empty when it has none).
std::u16string FolderName(const PropertyBag& props);

struct MessageRow {
    std::int64_t folder = 0;
    bool associated = false;
    MessageData data;
};
std::optional<MessageRow> LoadMessage(Database& db, std::int64_t id);
// The folder a message is in, or nullopt when it does not exist.
std::optional<std::int64_t> MessageFolder(Database& db, std::int64_t id);
// Writes a message (insert when `id` is new). The caller has set its times.
void StoreMessage(Database& db, std::int64_t id, std::int64_t folder, bool associated,
                  const MessageData& data, bool is_new);
// A message's content record is kept in parts of this many bytes, so that saving a message whose
// large values grow at the end (a log appended to) rewrites only the parts that changed.
inline constexpr std::size_t kContentPartSize = 8192;
// The content record of message `id`, its parts joined; nullopt when it has none.
std::optional<Bytes> ReadContent(Database& db, std::int64_t id);
// Writes `content` as the content record of `id`: every part for a new message, else only the
// parts whose bytes differ from the stored ones, dropping parts beyond the new end.
void WriteContentParts(Database& db, std::int64_t id, std::span<const std::uint8_t> content,
                       bool is_new);
// Copies a message record as it is to a new identifier in `folder`.
std::int64_t CopyMessageRecord(StoreFile& file, Database& db, std::int64_t id, std::int64_t folder);
void MoveMessageRecord(Database& db, std::int64_t id, std::int64_t folder);
void DeleteMessageRecord(Database& db, std::int64_t id);
// Deletes the messages of a folder (associated ones too when `associated`).
void DeleteFolderMessages(Database& db, std::int64_t folder, bool normal, bool associated);
// The messages of a folder, normal and associated, in creation order.
std::vector<std::int64_t> MessagesIn(Database& db, std::int64_t folder);
// Deletes a folder record (not its messages or subfolders).
void DeleteFolderRecord(Database& db, std::int64_t id);
void MoveFolderRecord(Database& db, std::int64_t id, std::int64_t parent);
// The stored modification time of a message (FILETIME ticks).
std::optional<std::int64_t> MessageModified(Database& db, std::int64_t id);

PropertyBag LoadStoreProps(Database& db);
void StoreStoreProps(Database& db, const PropertyBag& props);

}  // namespace mapi::pst
