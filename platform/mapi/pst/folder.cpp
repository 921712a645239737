#include "platform/mapi/pst/folder.h"

#include <algorithm>

#include "platform/mapi/codepage.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/known_flags.h"
#include "platform/mapi/prop_convert.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/pst/folder_rows.h"
#include "platform/mapi/pst/folder_view.h"
#include "platform/mapi/pst/message.h"
#include "platform/mapi/pst/message_remap.h"
#include "platform/mapi/pst/prop_rules.h"
#include "platform/mapi/pst/prop_stream.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/pst/store_ops.h"
#include "platform/mapi/tags.h"

namespace mapi::pst {
namespace {

// A folder name given to CreateFolder or CopyFolder: 8-bit text, UTF-8 with MAPI_UNICODE.
PropValue NameValue(std::string_view name, ULONG flags) {
    if (flags & MAPI_UNICODE) return UnicodeProp(PR_DISPLAY_NAME_W, Utf8ToUtf16(name));
    return String8Prop(PR_DISPLAY_NAME, std::string(name));
}

std::u16string TextOf(const PropValue& name) {
    auto unicode = ResolveRequest(&name, PR_DISPLAY_NAME_W, 0);
    const auto* text = unicode.As<std::u16string>();
    return text ? *text : std::u16string();
}

[[noreturn]] void Deleted() {
    throw ProviderError(MAPI_E_OBJECT_DELETED, "the folder was deleted");
}

FolderRow RequireFolder(Database& db, std::int64_t id) {
    auto row = LoadFolder(db, id);
    if (!row) Deleted();
    return *std::move(row);
}

// The subfolder of `parent` that `entry_id` names.
FolderRow RequireChild(const StoreContext& context, Database& db, std::int64_t parent,
                       EntryIdRef entry_id) {
    auto node = context.NodeOf(entry_id);
    if (!node) throw ProviderError(MAPI_E_INVALID_ENTRYID, "not a folder of this store");
    auto row = LoadFolder(db, *node);
    if (!row || row->parent != parent) throw ProviderError(MAPI_E_NOT_FOUND, "no such subfolder");
    return *std::move(row);
}

// Deletes a folder with everything below it.
void DeleteTree(Database& db, std::int64_t folder) {
    for (std::int64_t id : Subtree(db, folder)) {
        DeleteFolderMessages(db, id, true, true);
        DeleteFolderRecord(db, id);
    }
}

// Copies folder `source` (with its messages, and its subfolders when `deep`) below `parent`.
void CopyTree(StoreFile& file, Database& db, std::int64_t source, std::int64_t parent,
              const PropValue* name, bool deep) {
    FolderRow row = RequireFolder(db, source);
    if (name) row.props.Set(*name);
    std::int64_t copy = InsertFolder(file, db, parent, row.props);
    for (std::int64_t message : MessagesIn(db, source))
        CopyMessageRecord(file, db, message, copy);
    if (!deep) return;
    for (const auto& child : ChildFolders(db, source))
        CopyTree(file, db, child.id, copy, nullptr, true);
}

}  // namespace

Folder::Folder(StoreContextPtr context, std::int64_t node, bool writable)
    : context_(std::move(context)), node_(node), writable_(writable) {}

void Folder::RequireWritable() const {
    if (!writable_) throw ProviderError(MAPI_E_NO_ACCESS, "the folder is open for reading");
}

template <class Change>
void Folder::ChangeProps(Change&& change) {
    RequireWritable();
    context_->file->Write([&](Database& db) {
        FolderRow row = RequireFolder(db, node_);
        change(db, row);
        StoreFolderProps(db, node_, row.props);
    });
}

HRESULT Folder::SaveChanges(ULONG flags) {
    return HasUnknownFlags(flags, kSaveChangesFlags) ? MAPI_E_UNKNOWN_FLAGS : S_OK;
}

HRESULT Folder::GetProps(const PropTagArray* tags, ULONG flags, PropValues& values) {
    return Guard([&] {
        return context_->file->Read([&](Database& db) {
            FolderRow row = RequireFolder(db, node_);
            return AnswerGetProps(FolderView(*context_, db, row), tags, flags, values);
        });
    });
}

HRESULT Folder::GetPropList(ULONG flags, PropTagArray& tags) {
    return Guard([&] {
        return context_->file->Read([&](Database& db) {
            FolderRow row = RequireFolder(db, node_);
            return AnswerGetPropList(FolderView(*context_, db, row), flags, tags);
        });
    });
}

HRESULT Folder::OpenProperty(PropTag tag, const com::IID& iid, ULONG, ULONG flags,
                             com::Ptr<com::IUnknown>& object) {
    return Guard([&] {
        object.reset();
        if (iid != com::IID_IStream) return MAPI_E_INTERFACE_NOT_SUPPORTED;
        if (!IsStreamableType(PROP_TYPE(tag))) return MAPI_E_NO_SUPPORT;
        bool change = (flags & (MAPI_MODIFY | MAPI_CREATE)) != 0;
        if (change) RequireWritable();
        if (change && FolderView::IsComputed(tag)) return MAPI_E_COMPUTED;
        Binary initial;
        if ((flags & MAPI_CREATE) == 0) {
            PropValue value = context_->file->Read([&](Database& db) {
                FolderRow row = RequireFolder(db, node_);
                return ResolveRequest(FolderView(*context_, db, row).Lookup(tag), tag, 0);
            });
            if (value.IsError()) return MAPI_E_NOT_FOUND;
            initial = StreamBytesOf(value);
        }
        com::Ptr<Folder> self(this);
        object = CreatePropertyStream(std::move(initial), change, [self, tag](const Binary& bytes) {
            return self->SetProps({ValueOfStreamBytes(tag, bytes)}, nullptr);
        });
        return S_OK;
    });
}

HRESULT Folder::SetProps(const PropValues& values, PropProblems* problems) {
    return Guard([&] {
        if (problems) problems->clear();
        ChangeProps([&](Database& db, FolderRow& row) {
            auto check = [&](const PropValue& value) -> HRESULT {
                if (PROP_ID(value.tag) != PROP_ID(PR_DISPLAY_NAME) || !row.parent) return S_OK;
                return ChildNamed(db, *row.parent, TextOf(value), node_) ? MAPI_E_COLLISION : S_OK;
            };
            ApplySetProps(row.props, values, problems, &FolderView::IsComputed, check);
        });
        return S_OK;
    });
}

HRESULT Folder::DeleteProps(const PropTagArray& tags, PropProblems* problems) {
    return Guard([&] {
        if (problems) problems->clear();
        ChangeProps([&](Database&, FolderRow& row) {
            ApplyDeleteProps(row.props, tags, problems, &FolderView::IsComputed);
        });
        return S_OK;
    });
}

HRESULT Folder::GetNamesFromIDs(PropTagArray& tags, const com::GUID* property_set, ULONG,
                                std::vector<std::optional<MAPINAMEID>>& names) {
    return Guard([&] { return AnswerGetNamesFromIDs(*context_->file, tags, property_set, names); });
}

HRESULT Folder::GetIDsFromNames(const std::vector<MAPINAMEID>& names, ULONG flags,
                                PropTagArray& tags) {
    return Guard([&] {
        return AnswerGetIDsFromNames(*context_->file, context_->writable, names, flags, tags);
    });
}

HRESULT Folder::GetContentsTable(ULONG flags, com::Ptr<IMAPITable>& table) {
    return Guard([&] {
        table.reset();
        if (HasUnknownFlags(flags, kContentsTableFlags)) return MAPI_E_UNKNOWN_FLAGS;
        bool exists = context_->file->Read([&](Database& db) { return FolderExists(db, node_); });
        if (!exists) Deleted();
        table = CreateTableView(MakeContentsRows(context_, node_, (flags & MAPI_ASSOCIATED) != 0),
                                flags & MAPI_UNICODE, kTableStringChars);
        return S_OK;
    });
}

HRESULT Folder::GetHierarchyTable(ULONG flags, com::Ptr<IMAPITable>& table) {
    return Guard([&] {
        table.reset();
        if (HasUnknownFlags(flags, kHierarchyTableFlags)) return MAPI_E_UNKNOWN_FLAGS;
        bool exists = context_->file->Read([&](Database& db) { return FolderExists(db, node_); });
        if (!exists) Deleted();
        table = CreateTableView(MakeHierarchyRows(context_, node_, (flags & CONVENIENT_DEPTH) != 0),
                                flags & MAPI_UNICODE, kTableStringChars);
        return S_OK;
    });
}

HRESULT Folder::OpenEntry(EntryIdRef entry_id, const com::IID* iid, ULONG flags, ULONG& object_type,
                          com::Ptr<com::IUnknown>& object) {
    return OpenStoreEntry(context_, node_, entry_id, iid, flags, object_type, object);
}

HRESULT Folder::CreateMessage(const com::IID* iid, ULONG flags, com::Ptr<IMessage>& message) {
    return Guard([&] {
        message.reset();
        RequireWritable();
        // The folder is checked when the message is first saved.
        auto created = com::MakeObject<Message>(context_, node_, (flags & MAPI_ASSOCIATED) != 0);
        RequireInterface(created.get(), iid);
        message = std::move(created);
        return S_OK;
    });
}

HRESULT Folder::CopyMessages(const EntryList& messages, const com::IID*, IMAPIFolder* destination,
                             ULONG flags) {
    return Guard([&] {
        auto* target = dynamic_cast<Folder*>(destination);
        if (HasUnknownFlags(flags, kCopyMessagesFlags)) return MAPI_E_UNKNOWN_FLAGS;
        if (target == nullptr) return destination ? MAPI_E_NO_SUPPORT : MAPI_E_INVALID_PARAMETER;
        bool move = (flags & MESSAGE_MOVE) != 0;
        target->RequireWritable();
        if (move) RequireWritable();
        bool partial = false;
        // The messages of this folder among `messages`, in the order given.
        auto mine = [&](Database& db) {
            std::vector<std::int64_t> ids;
            for (const auto& entry_id : messages) {
                auto node = context_->NodeOf(entry_id);
                if (node && MessageFolder(db, *node) == node_) {
                    ids.push_back(*node);
                } else {
                    partial = true;
                }
            }
            return ids;
        };

        StoreFile& source_file = *context_->file;
        StoreFile& target_file = *target->context_->file;
        if (&source_file == &target_file) {
            source_file.Write([&](Database& db) {
                if (!FolderExists(db, target->node_)) Deleted();
                for (std::int64_t id : mine(db)) {
                    if (move) {
                        MoveMessageRecord(db, id, target->node_);
                    } else {
                        CopyMessageRecord(source_file, db, id, target->node_);
                    }
                }
            });
            return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
        }

        // Another store: named properties get that store's identifiers.
        std::vector<std::int64_t> ids;
        std::vector<MessageRow> rows;
        std::map<ULONG, MAPINAMEID> names;
        source_file.Read([&](Database& db) {
            ids = mine(db);
            std::map<ULONG, ULONG> used;
            for (std::int64_t id : ids) {
                rows.push_back(*LoadMessage(db, id));
                CollectNamedIds(rows.back().data, used);
            }
            for (const auto& [id, unused] : used) {
                if (auto name = source_file.named().NameOf(db, id)) names.emplace(id, *name);
            }
        });
        try {
            target_file.Write([&](Database& db) {
                if (!FolderExists(db, target->node_)) Deleted();
                std::map<ULONG, ULONG> remap;
                for (const auto& [id, name] : names) {
                    if (ULONG mapped = target_file.named().FindOrCreate(db, name))
                        remap[id] = mapped;
                }
                for (const auto& row : rows) {
                    std::int64_t copy = target_file.AllocateNode(db);
                    StoreMessage(db, copy, target->node_, row.associated,
                                 RemapNamedProps(row.data, remap), true);
                }
            });
        } catch (...) {
            target_file.named().Invalidate();
            throw;
        }
        if (move) {
            source_file.Write([&](Database& db) {
                for (std::int64_t id : ids)
                    DeleteMessageRecord(db, id);
            });
        }
        return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
    });
}

HRESULT Folder::DeleteMessages(const EntryList& messages, ULONG) {
    return Guard([&] {
        RequireWritable();
        bool partial = false;
        context_->file->Write([&](Database& db) {
            for (const auto& entry_id : messages) {
                auto node = context_->NodeOf(entry_id);
                if (node && MessageFolder(db, *node) == node_) {
                    DeleteMessageRecord(db, *node);
                } else {
                    partial = true;
                }
            }
        });
        return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
    });
}

HRESULT Folder::CreateFolder(ULONG folder_type, std::string_view name, std::string_view comment,
                             const com::IID* iid, ULONG flags, com::Ptr<IMAPIFolder>& folder) {
    return Guard([&] {
        folder.reset();
        RequireWritable();
        if (folder_type == FOLDER_SEARCH) return MAPI_E_NO_SUPPORT;
        if (folder_type != FOLDER_GENERIC || name.empty()) return MAPI_E_INVALID_PARAMETER;
        PropValue display_name = NameValue(name, flags);
        std::int64_t id = context_->file->Write([&](Database& db) {
            if (!FolderExists(db, node_)) Deleted();
            if (auto existing = ChildNamed(db, node_, TextOf(display_name))) {
                if (flags & OPEN_IF_EXISTS) return *existing;
                throw ProviderError(MAPI_E_COLLISION, "a subfolder of that name exists");
            }
            PropertyBag props;
            props.Set(display_name);
            if (!comment.empty()) {
                props.Set(flags & MAPI_UNICODE
                              ? UnicodeProp(CHANGE_PROP_TYPE(PR_COMMENT, PT_UNICODE),
                                            Utf8ToUtf16(comment))
                              : String8Prop(PR_COMMENT, std::string(comment)));
            }
            props.Set(LongProp(PR_FOLDER_TYPE, FOLDER_GENERIC));
            FILETIME now = FileTimeNow();
            props.Set(TimeProp(PR_CREATION_TIME, now));
            props.Set(TimeProp(PR_LAST_MODIFICATION_TIME, now));
            return InsertFolder(*context_->file, db, node_, props);
        });
        auto created = com::MakeObject<Folder>(context_, id, true);
        RequireInterface(created.get(), iid);
        folder = std::move(created);
        return S_OK;
    });
}

HRESULT Folder::CopyFolder(EntryIdRef entry_id, const com::IID*, IMAPIFolder* destination,
                           std::string_view new_name, ULONG flags) {
    return Guard([&] {
        auto* target = dynamic_cast<Folder*>(destination);
        if (target == nullptr) return destination ? MAPI_E_NO_SUPPORT : MAPI_E_INVALID_PARAMETER;
        if (target->context_->file != context_->file) return MAPI_E_NO_SUPPORT;
        bool move = (flags & FOLDER_MOVE) != 0;
        target->RequireWritable();
        if (move) RequireWritable();
        std::optional<PropValue> renamed;
        if (!new_name.empty()) renamed = NameValue(new_name, flags);
        context_->file->Write([&](Database& db) {
            FolderRow row = RequireChild(*context_, db, node_, entry_id);
            if (!FolderExists(db, target->node_)) Deleted();
            auto subtree = Subtree(db, row.id);
            bool into_itself =
                std::find(subtree.begin(), subtree.end(), target->node_) != subtree.end();
            if (into_itself && (move || (flags & COPY_SUBFOLDERS))) {
                throw ProviderError(MAPI_E_FOLDER_CYCLE, "a folder cannot go below itself");
            }
            std::u16string name = renamed ? TextOf(*renamed) : FolderName(row.props);
            if (ChildNamed(db, target->node_, name, move ? row.id : 0)) {
                throw ProviderError(MAPI_E_COLLISION, "a subfolder of that name exists");
            }
            if (!move) {
                CopyTree(*context_->file, db, row.id, target->node_, renamed ? &*renamed : nullptr,
                         (flags & COPY_SUBFOLDERS) != 0);
                return;
            }
            MoveFolderRecord(db, row.id, target->node_);
            if (renamed) {
                row.props.Set(*renamed);
                StoreFolderProps(db, row.id, row.props);
            }
        });
        return S_OK;
    });
}

HRESULT Folder::DeleteFolder(EntryIdRef entry_id, ULONG flags) {
    return Guard([&] {
        if (HasUnknownFlags(flags, kDeleteFolderFlags)) return MAPI_E_UNKNOWN_FLAGS;
        RequireWritable();
        context_->file->Write([&](Database& db) {
            FolderRow row = RequireChild(*context_, db, node_, entry_id);
            auto subtree = Subtree(db, row.id);
            if (subtree.size() > 1 && (flags & DEL_FOLDERS) == 0) {
                throw ProviderError(MAPI_E_HAS_FOLDERS, "the folder has subfolders");
            }
            if ((flags & DEL_MESSAGES) == 0) {
                for (std::int64_t id : subtree) {
                    if (CountMessages(db, id, false) > 0) {
                        throw ProviderError(MAPI_E_HAS_MESSAGES, "the folder holds messages");
                    }
                }
            }
            DeleteTree(db, row.id);
        });
        return S_OK;
    });
}

HRESULT Folder::EmptyFolder(ULONG flags) {
    return Guard([&] {
        RequireWritable();
        context_->file->Write([&](Database& db) {
            if (!FolderExists(db, node_)) Deleted();
            DeleteFolderMessages(db, node_, true, (flags & DEL_ASSOCIATED) != 0);
            for (const auto& child : ChildFolders(db, node_))
                DeleteTree(db, child.id);
        });
        return S_OK;
    });
}

HRESULT OpenStoreEntry(const StoreContextPtr& context, std::int64_t empty_id_node,
                       EntryIdRef entry_id, const com::IID* iid, ULONG flags, ULONG& object_type,
                       com::Ptr<com::IUnknown>& object) {
    return Guard([&] {
        object.reset();
        std::int64_t node = empty_id_node;
        if (!entry_id.empty()) {
            auto named = context->NodeOf(entry_id);
            if (!named) return MAPI_E_INVALID_ENTRYID;
            node = *named;
        }
        bool writable = GrantWrite(flags, context->writable);
        com::Ptr<com::IUnknown> opened;
        ULONG type = 0;
        context->file->Read([&](Database& db) {
            if (FolderExists(db, node)) {
                opened = com::MakeObject<Folder>(context, node, writable);
                type = MAPI_FOLDER;
                return;
            }
            auto message = LoadMessage(db, node);
            if (!message) throw ProviderError(MAPI_E_NOT_FOUND, "no such folder or message");
            opened = com::MakeObject<Message>(context, node, message->folder, message->associated,
                                              std::move(message->data), writable);
            type = MAPI_MESSAGE;
        });
        RequireInterface(opened.get(), iid);
        object = std::move(opened);
        object_type = type;
        return S_OK;
    });
}

}  // namespace mapi::pst
