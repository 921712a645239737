#include "platform/mapi/pst/store_ops.h"

#include <algorithm>

#include "platform/mapi/codepage.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

std::u16string Folded(std::u16string text) {
    for (auto& c : text)
        c = FoldCase(c);
    return text;
}

}  // namespace

std::optional<FolderRow> LoadFolder(Database& db, std::int64_t id) {
    auto stmt = db.Prepare("SELECT parent, props FROM folders WHERE id = ?1");
    stmt.Bind(1, id);
    if (!stmt.Step()) return std::nullopt;
    FolderRow row;
    row.id = id;
    if (!stmt.IsNull(0)) row.parent = stmt.Int(0);
    row.props = DecodePropertyList(stmt.Blob(1));
    return row;
}

bool FolderExists(Database& db, std::int64_t id) {
    auto stmt = db.Prepare("SELECT 1 FROM folders WHERE id = ?1");
    stmt.Bind(1, id);
    return stmt.Step();
}

std::vector<FolderRow> ChildFolders(Database& db, std::int64_t parent) {
    std::vector<FolderRow> rows;
    auto stmt = db.Prepare("SELECT id, props FROM folders WHERE parent = ?1 ORDER BY id");
    stmt.Bind(1, parent);
    while (stmt.Step()) {
        FolderRow row;
        row.id = stmt.Int(0);
        row.parent = parent;
        row.props = DecodePropertyList(stmt.Blob(1));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool HasSubfolders(Database& db, std::int64_t id) {
    auto stmt = db.Prepare("SELECT 1 FROM folders WHERE parent = ?1 LIMIT 1");
    stmt.Bind(1, id);
    return stmt.Step();
}

std::int64_t CountMessages(Database& db, std::int64_t folder, bool associated) {
    auto stmt = db.Prepare("SELECT COUNT(*) FROM messages WHERE folder = ?1 AND assoc = ?2");
    stmt.Bind(1, folder).Bind(2, std::int64_t{associated ? 1 : 0});
    return stmt.Step() ? stmt.Int(0) : 0;
}

void StoreFolderProps(Database& db, std::int64_t id, const PropertyBag& props) {
    auto bytes = EncodePropertyList(props);
    auto stmt = db.Prepare("UPDATE folders SET props = ?2 WHERE id = ?1");
    stmt.Bind(1, id).Bind(2, std::span<const std::uint8_t>(bytes));
    stmt.Run();
}

std::int64_t InsertFolder(StoreFile& file, Database& db, std::int64_t parent,
                          const PropertyBag& props) {
    std::int64_t id = file.AllocateNode(db);
    auto bytes = EncodePropertyList(props);
    auto stmt = db.Prepare("INSERT INTO folders(id, parent, props) VALUES(?1, ?2, ?3)");
    stmt.Bind(1, id).Bind(2, parent).Bind(3, std::span<const std::uint8_t>(bytes));
    stmt.Run();
    return id;
}

std::vector<std::int64_t> Subtree(Database& db, std::int64_t folder) {
    // UNION (not UNION ALL) ends the walk even in a damaged file whose parents form a loop.
    auto stmt = db.Prepare(
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT f.id FROM folders f JOIN sub ON "
        "f.parent = sub.id) SELECT id FROM sub");
    stmt.Bind(1, folder);
    std::vector<std::int64_t> ids;
    while (stmt.Step())
        ids.push_back(stmt.Int(0));
    return ids;
}

std::u16string FolderName(const PropertyBag& props) {
    PropValue name = props.Get(PR_DISPLAY_NAME_W);
    const auto* text = name.As<std::u16string>();
    return text ? *text : std::u16string();
}

std::optional<std::int64_t> ChildNamed(Database& db, std::int64_t parent,
                                       const std::u16string& name, std::int64_t ignore) {
    std::u16string wanted = Folded(name);
    for (const auto& child : ChildFolders(db, parent)) {
        if (child.id != ignore && Folded(FolderName(child.props)) == wanted) return child.id;
    }
    return std::nullopt;
}

std::optional<MessageRow> LoadMessage(Database& db, std::int64_t id) {
    auto stmt = db.Prepare("SELECT folder, assoc, props FROM messages WHERE id = ?1");
    stmt.Bind(1, id);
    if (!stmt.Step()) return std::nullopt;
    auto content = ReadContent(db, id);
    if (!content) ThrowCorrupt("a message without content record");
    MessageRow row;
    row.folder = stmt.Int(0);
    row.associated = stmt.Int(1) != 0;
    row.data = DecodeMessage(stmt.Blob(2), *content);
    return row;
}

std::optional<Bytes> ReadContent(Database& db, std::int64_t id) {
    auto stmt = db.Prepare("SELECT part, data FROM message_parts WHERE id = ?1 ORDER BY part");
    stmt.Bind(1, id);
    Bytes content;
    std::int64_t expected = 0;
    while (stmt.Step()) {
        if (stmt.Int(0) != expected++) ThrowCorrupt("a content record with a missing part");
        const auto data = stmt.Blob(1);
        content.insert(content.end(), data.begin(), data.end());
    }
    if (expected == 0) return std::nullopt;
    return content;
}

void WriteContentParts(Database& db, std::int64_t id, std::span<const std::uint8_t> content,
                       bool is_new) {
    const std::size_t parts =
        std::max<std::size_t>(1, (content.size() + kContentPartSize - 1) / kContentPartSize);
    auto part = [&](std::size_t n) {
        const std::size_t start = n * kContentPartSize;
        return content.subspan(start, std::min(kContentPartSize, content.size() - start));
    };
    std::vector<bool> same(parts, false);
    if (!is_new) {
        auto stored = db.Prepare("SELECT part, data FROM message_parts WHERE id = ?1");
        stored.Bind(1, id);
        while (stored.Step()) {
            const auto n = static_cast<std::size_t>(stored.Int(0));
            if (n < parts) {
                const auto data = stored.Blob(1);
                const auto now = part(n);
                same[n] = std::equal(data.begin(), data.end(), now.begin(), now.end());
            }
        }
        auto drop = db.Prepare("DELETE FROM message_parts WHERE id = ?1 AND part >= ?2");
        drop.Bind(1, id).Bind(2, static_cast<std::int64_t>(parts));
        drop.Run();
    }
    for (std::size_t n = 0; n < parts; ++n) {
        if (same[n]) continue;
        auto write =
            db.Prepare("INSERT OR REPLACE INTO message_parts(id, part, data) VALUES(?1, ?2, ?3)");
        write.Bind(1, id).Bind(2, static_cast<std::int64_t>(n)).Bind(3, part(n));
        write.Run();
    }
}

std::optional<std::int64_t> MessageFolder(Database& db, std::int64_t id) {
    auto stmt = db.Prepare("SELECT folder FROM messages WHERE id = ?1");
    stmt.Bind(1, id);
    if (!stmt.Step()) return std::nullopt;
    return stmt.Int(0);
}

void StoreMessage(Database& db, std::int64_t id, std::int64_t folder, bool associated,
                  const MessageData& data, bool is_new) {
    SplitMessage split = EncodeMessage(data);
    const PropValue* modified = data.props.Find(PR_LAST_MODIFICATION_TIME);
    const auto* time = modified ? modified->As<FILETIME>() : nullptr;
    auto ticks = static_cast<std::int64_t>(time ? time->Ticks() : 0);
    std::int64_t has_attach = data.attachments.empty() ? 0 : 1;
    if (is_new) {
        auto stmt = db.Prepare(
            "INSERT INTO messages(id, folder, assoc, modified, has_attach, props) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        stmt.Bind(1, id)
            .Bind(2, folder)
            .Bind(3, std::int64_t{associated ? 1 : 0})
            .Bind(4, ticks)
            .Bind(5, has_attach)
            .Bind(6, std::span<const std::uint8_t>(split.props));
        stmt.Run();
    } else {
        auto stmt = db.Prepare(
            "UPDATE messages SET modified = ?2, has_attach = ?3, props = ?4 WHERE id = ?1");
        stmt.Bind(1, id)
            .Bind(2, ticks)
            .Bind(3, has_attach)
            .Bind(4, std::span<const std::uint8_t>(split.props));
        stmt.Run();
    }
    WriteContentParts(db, id, split.content, is_new);
}

std::int64_t CopyMessageRecord(StoreFile& file, Database& db, std::int64_t id,
                               std::int64_t folder) {
    std::int64_t copy = file.AllocateNode(db);
    auto message = db.Prepare(
        "INSERT INTO messages(id, folder, assoc, modified, has_attach, props) "
        "SELECT ?2, ?3, assoc, modified, has_attach, props FROM messages WHERE id = ?1");
    message.Bind(1, id).Bind(2, copy).Bind(3, folder);
    message.Run();
    auto content = db.Prepare(
        "INSERT INTO message_parts(id, part, data) "
        "SELECT ?2, part, data FROM message_parts WHERE id = ?1");
    content.Bind(1, id).Bind(2, copy);
    content.Run();
    return copy;
}

void MoveMessageRecord(Database& db, std::int64_t id, std::int64_t folder) {
    auto stmt = db.Prepare("UPDATE messages SET folder = ?2 WHERE id = ?1");
    stmt.Bind(1, id).Bind(2, folder);
    stmt.Run();
}

void DeleteMessageRecord(Database& db, std::int64_t id) {
    auto content = db.Prepare("DELETE FROM message_parts WHERE id = ?1");
    content.Bind(1, id);
    content.Run();
    auto message = db.Prepare("DELETE FROM messages WHERE id = ?1");
    message.Bind(1, id);
    message.Run();
}

void DeleteFolderMessages(Database& db, std::int64_t folder, bool normal, bool associated) {
    if (!normal && !associated) return;
    // assoc IN (?2, ?3): 0 for normal messages, 1 for associated ones, -1 for neither.
    std::int64_t a = normal ? 0 : -1;
    std::int64_t b = associated ? 1 : -1;
    auto content = db.Prepare(
        "DELETE FROM message_parts WHERE id IN "
        "(SELECT id FROM messages WHERE folder = ?1 AND assoc IN (?2, ?3))");
    content.Bind(1, folder).Bind(2, a).Bind(3, b);
    content.Run();
    auto messages = db.Prepare("DELETE FROM messages WHERE folder = ?1 AND assoc IN (?2, ?3)");
    messages.Bind(1, folder).Bind(2, a).Bind(3, b);
    messages.Run();
}

std::vector<std::int64_t> MessagesIn(Database& db, std::int64_t folder) {
    auto stmt = db.Prepare("SELECT id FROM messages WHERE folder = ?1 ORDER BY id");
    stmt.Bind(1, folder);
    std::vector<std::int64_t> ids;
    while (stmt.Step())
        ids.push_back(stmt.Int(0));
    return ids;
}

void DeleteFolderRecord(Database& db, std::int64_t id) {
    auto stmt = db.Prepare("DELETE FROM folders WHERE id = ?1");
    stmt.Bind(1, id);
    stmt.Run();
}

void MoveFolderRecord(Database& db, std::int64_t id, std::int64_t parent) {
    auto stmt = db.Prepare("UPDATE folders SET parent = ?2 WHERE id = ?1");
    stmt.Bind(1, id).Bind(2, parent);
    stmt.Run();
}

std::optional<std::int64_t> MessageModified(Database& db, std::int64_t id) {
    auto stmt = db.Prepare("SELECT modified FROM messages WHERE id = ?1");
    stmt.Bind(1, id);
    if (!stmt.Step()) return std::nullopt;
    return stmt.Int(0);
}

PropertyBag LoadStoreProps(Database& db) {
    auto stmt = db.Prepare("SELECT value FROM store_meta WHERE key = 'props'");
    if (!stmt.Step()) ThrowCorrupt("no store properties");
    return DecodePropertyList(stmt.Blob(0));
}

void StoreStoreProps(Database& db, const PropertyBag& props) {
    auto bytes = EncodePropertyList(props);
    auto stmt = db.Prepare("UPDATE store_meta SET value = ?1 WHERE key = 'props'");
    stmt.Bind(1, std::span<const std::uint8_t>(bytes));
    stmt.Run();
}

}  // namespace mapi::pst
