#pragma once

#include <cstdint>
#include <mutex>

#include "platform/com/object.h"
#include "platform/mapi/imessage.h"
#include "platform/mapi/pst/message_data.h"
#include "platform/mapi/pst/store_context.h"

namespace mapi::pst {

class Attach;

// A message of the store, or a message embedded in an attachment. It works on a copy of the
// message: SaveChanges writes the copy to the store (top-level) or into the attachment
// (embedded); releasing it unsaved drops the changes.
class Message final : public com::Object<IMessage> {
public:
    // A saved message of folder `folder` (node `node`).
    Message(StoreContextPtr context, std::int64_t node, std::int64_t folder, bool associated,
            MessageData data, bool writable);
    // A new message of folder `folder`, not yet in the store.
    Message(StoreContextPtr context, std::int64_t folder, bool associated);
    // The message embedded in `parent`; `created` for a new one.
    Message(StoreContextPtr context, com::Ptr<Attach> parent, MessageData data, bool writable,
            bool created);
    ~Message() override;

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

    HRESULT GetAttachmentTable(ULONG flags, com::Ptr<IMAPITable>& table) override;
    HRESULT OpenAttach(ULONG attach_num, const com::IID* iid, ULONG flags,
                       com::Ptr<IAttach>& attach) override;
    HRESULT CreateAttach(const com::IID* iid, ULONG flags, ULONG& attach_num,
                         com::Ptr<IAttach>& attach) override;
    HRESULT DeleteAttach(ULONG attach_num, ULONG flags) override;
    HRESULT GetRecipientTable(ULONG flags, com::Ptr<IMAPITable>& table) override;
    HRESULT ModifyRecipients(ULONG flags, const RowSet& rows) override;

    // Takes a saved attachment into this message's copy (Attach::SaveChanges).
    HRESULT CommitAttachment(const AttachmentData& attachment);

private:
    class View;
    bool IsComputed(PropTag tag) const;
    std::int32_t CurrentFlags() const;
    void MergeFlags(std::int32_t before);
    HRESULT SaveToStore();
    HRESULT CommitStream(PropTag tag, const Binary& bytes);

    std::mutex mutex_;
    StoreContextPtr context_;
    com::Ptr<Attach> parent_;  // set for an embedded message
    std::int64_t node_ = 0;    // 0 until a new message is saved
    std::int64_t folder_ = 0;
    bool associated_ = false;
    MessageData data_;
    bool writable_ = false;
    bool flags_fixed_ = true;  // PR_MESSAGE_FLAGS bits other than MSGFLAG_READ are fixed
};

}  // namespace mapi::pst
