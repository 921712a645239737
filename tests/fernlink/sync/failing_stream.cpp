#include "tests/fernlink/sync/failing_stream.h"

#include <algorithm>
#include <stdexcept>

#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/mapi/iattach.h"

namespace fernlink::test {
namespace {

using namespace mapi;

class FaultyStream final : public com::Object<com::IStream> {
public:
    FaultyStream(com::Ptr<com::IStream> inner, std::shared_ptr<WriteFault> fault)
        : inner_(std::move(inner)), fault_(std::move(fault)) {}

    HRESULT Write(const void* buffer, ULONG size, ULONG* written) override {
        if (!fault_->armed || size <= fault_->budget) {
            if (fault_->armed) fault_->budget -= size;
            return inner_->Write(buffer, size, written);
        }
        // Part of the bytes reach the stream, then the medium fails.
        ULONG part = 0;
        const auto allowed = static_cast<ULONG>(fault_->budget);
        fault_->budget = 0;
        if (allowed > 0) (void)inner_->Write(buffer, allowed, &part);
        if (fault_->kind == WriteFault::Kind::Throw) throw std::runtime_error("device gone");
        if (written) *written = part;
        return STG_E_MEDIUMFULL;
    }
    HRESULT Read(void* buffer, ULONG size, ULONG* read) override {
        return inner_->Read(buffer, size, read);
    }
    HRESULT Seek(std::int64_t move, ULONG origin, std::uint64_t* position) override {
        return inner_->Seek(move, origin, position);
    }
    HRESULT SetSize(std::uint64_t size) override { return inner_->SetSize(size); }
    HRESULT CopyTo(com::IStream* target, std::uint64_t size, std::uint64_t* read,
                   std::uint64_t* written) override {
        return inner_->CopyTo(target, size, read, written);
    }
    HRESULT Commit(ULONG flags) override { return inner_->Commit(flags); }
    HRESULT Revert() override { return inner_->Revert(); }
    HRESULT Stat(com::STATSTG* stat, ULONG flags) override { return inner_->Stat(stat, flags); }

private:
    com::Ptr<com::IStream> inner_;
    std::shared_ptr<WriteFault> fault_;
};

// Forwards the property interface of I to the real object.
template <class I>
class PropForwarder : public com::Object<I> {
public:
    PropForwarder(com::Ptr<I> inner, std::shared_ptr<WriteFault> fault)
        : inner_(std::move(inner)), fault_(std::move(fault)) {}

    HRESULT SaveChanges(ULONG flags) override { return inner_->SaveChanges(flags); }
    HRESULT GetProps(const PropTagArray* tags, ULONG flags, PropValues& values) override {
        return inner_->GetProps(tags, flags, values);
    }
    HRESULT GetPropList(ULONG flags, PropTagArray& tags) override {
        return inner_->GetPropList(flags, tags);
    }
    HRESULT OpenProperty(PropTag tag, const com::IID& iid, ULONG options, ULONG flags,
                         com::Ptr<com::IUnknown>& object) override {
        const HRESULT hr = inner_->OpenProperty(tag, iid, options, flags, object);
        if (hr == S_OK && iid == com::IID_IStream) {
            object = com::MakeObject<FaultyStream>(object.As<com::IStream>(), fault_);
        }
        return hr;
    }
    HRESULT SetProps(const PropValues& values, PropProblems* problems) override {
        return inner_->SetProps(values, problems);
    }
    HRESULT DeleteProps(const PropTagArray& tags, PropProblems* problems) override {
        return inner_->DeleteProps(tags, problems);
    }
    HRESULT GetNamesFromIDs(PropTagArray& tags, const com::GUID* set, ULONG flags,
                            std::vector<std::optional<MAPINAMEID>>& names) override {
        return inner_->GetNamesFromIDs(tags, set, flags, names);
    }
    HRESULT GetIDsFromNames(const std::vector<MAPINAMEID>& names, ULONG flags,
                            PropTagArray& tags) override {
        return inner_->GetIDsFromNames(names, flags, tags);
    }

protected:
    com::Ptr<I> inner_;
    std::shared_ptr<WriteFault> fault_;
};

class FaultyAttach final : public PropForwarder<IAttach> {
public:
    using PropForwarder::PropForwarder;
};

class FaultyMessage final : public PropForwarder<IMessage> {
public:
    using PropForwarder::PropForwarder;

    HRESULT GetAttachmentTable(ULONG flags, com::Ptr<IMAPITable>& table) override {
        return inner_->GetAttachmentTable(flags, table);
    }
    HRESULT OpenAttach(ULONG number, const com::IID* iid, ULONG flags,
                       com::Ptr<IAttach>& attach) override {
        const HRESULT hr = inner_->OpenAttach(number, iid, flags, attach);
        if (hr == S_OK) attach = com::MakeObject<FaultyAttach>(attach, fault_);
        return hr;
    }
    HRESULT CreateAttach(const com::IID* iid, ULONG flags, ULONG& number,
                         com::Ptr<IAttach>& attach) override {
        const HRESULT hr = inner_->CreateAttach(iid, flags, number, attach);
        if (hr == S_OK) attach = com::MakeObject<FaultyAttach>(attach, fault_);
        return hr;
    }
    HRESULT DeleteAttach(ULONG number, ULONG flags) override {
        return inner_->DeleteAttach(number, flags);
    }
    HRESULT GetRecipientTable(ULONG flags, com::Ptr<IMAPITable>& table) override {
        return inner_->GetRecipientTable(flags, table);
    }
    HRESULT ModifyRecipients(ULONG flags, const RowSet& rows) override {
        return inner_->ModifyRecipients(flags, rows);
    }
};

}  // namespace

com::Ptr<IMessage> WrapWithWriteFault(com::Ptr<IMessage> message,
                                      std::shared_ptr<WriteFault> fault) {
    return com::MakeObject<FaultyMessage>(std::move(message), std::move(fault));
}

}  // namespace fernlink::test
