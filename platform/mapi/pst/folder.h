#pragma once

#include <cstdint>

#include "platform/com/object.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/pst/store_context.h"

namespace mapi::pst {

// A folder of the store. It holds no copy of its properties: every call reads or writes the file.
class Folder final : public com::Object<IMAPIFolder> {
public:
    Folder(StoreContextPtr context, std::int64_t node, bool writable);

    std::int64_t node() const { return node_; }
    const StoreContextPtr& context() const { return context_; }

    HRESULT SaveChanges(ULONG flags) override;
    HRESULT GetProps(const PropTagArray* tags, ULONG flags, PropValues& values) override;
    HRESULT GetPropList(ULONG flags, PropTagArray& tags) override;
    HRESULT OpenProperty(PropTag tag, const com::IID& iid, ULONG interface_options, ULONG flags,
                         com::Ptr<com::IUnknown>& object) override;
    HRESULT SetProps(const PropValues& values, PropProblems* problems) override;
    HRESULT DeleteProps(const PropTagArray& tags, PropProblems* problems) override;
    HRESULT GetNamesFromIDs(PropTagArray& tags, const com::GUID* property_set, ULONG flags,
                            std::vector<std::optional<MAPINAMEID>>& names) override;
    HRESULT GetIDsFromNames(const std::vector<MAPINAMEID>& names, ULONG flags,
                            PropTagArray& tags) override;

    HRESULT GetContentsTable(ULONG flags, com::Ptr<IMAPITable>& table) override;
    HRESULT GetHierarchyTable(ULONG flags, com::Ptr<IMAPITable>& table) override;
    HRESULT OpenEntry(EntryIdRef entry_id, const com::IID* iid, ULONG flags, ULONG& object_type,
                      com::Ptr<com::IUnknown>& object) override;

    HRESULT CreateMessage(const com::IID* iid, ULONG flags, com::Ptr<IMessage>& message) override;
    HRESULT CopyMessages(const EntryList& messages, const com::IID* iid, IMAPIFolder* destination,
                         ULONG flags) override;
    HRESULT DeleteMessages(const EntryList& messages, ULONG flags) override;
    HRESULT CreateFolder(ULONG folder_type, std::string_view name, std::string_view comment,
                         const com::IID* iid, ULONG flags, com::Ptr<IMAPIFolder>& folder) override;
    HRESULT CopyFolder(EntryIdRef entry_id, const com::IID* iid, IMAPIFolder* destination,
                       std::string_view new_name, ULONG flags) override;
    HRESULT DeleteFolder(EntryIdRef entry_id, ULONG flags) override;
    HRESULT EmptyFolder(ULONG flags) override;

private:
    // Runs `change(props)` on the stored properties in one write transaction.
    template <class Change>
    void ChangeProps(Change&& change);
    void RequireWritable() const;

    StoreContextPtr context_;
    std::int64_t node_;
    bool writable_;
};

// Opens the folder or message `entry_id` names in the store of `context` (see
// IMAPIContainer::OpenEntry); `self` answers for an empty identifier.
HRESULT OpenStoreEntry(const StoreContextPtr& context, std::int64_t empty_id_node,
                       EntryIdRef entry_id, const com::IID* iid, ULONG flags, ULONG& object_type,
                       com::Ptr<com::IUnknown>& object);

}  // namespace mapi::pst
