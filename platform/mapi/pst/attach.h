#pragma once

#include <mutex>

#include "platform/com/object.h"
#include "platform/mapi/iattach.h"
#include "platform/mapi/pst/message_data.h"
#include "platform/mapi/pst/store_context.h"

namespace mapi::pst {

class Message;

// An attachment, working on a copy: SaveChanges hands the copy to its message.
class Attach final : public com::Object<IAttach> {
public:
    Attach(StoreContextPtr context, com::Ptr<Message> parent, AttachmentData data, bool writable);
    ~Attach() override;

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

    // Takes a saved embedded message into this attachment's copy (Message::SaveChanges).
    HRESULT CommitEmbedded(const MessageData& message);

    // The rows of an attachment table: the attachment's properties without its data, with the
    // computed ones.
    static PropertyBag TableRow(const AttachmentData& attachment);

private:
    class View;
    static bool IsComputed(PropTag tag);
    HRESULT CommitStream(PropTag tag, const Binary& bytes);

    std::mutex mutex_;
    StoreContextPtr context_;
    com::Ptr<Message> parent_;
    AttachmentData data_;
    bool writable_;
};

}  // namespace mapi::pst
