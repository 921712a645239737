#pragma once

// A MAPI message seen through a wrapper that forwards every call to the real object and fails the
// calls a test picks. Attachments and embedded messages opened through the wrapper are wrapped the
// same way, so a fault reaches them too; streams opened on properties can be handed to a stream
// wrapper of the test's own. Header only: the tests that use it link the MAPI stand-in already.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/com/object.h"
#include "platform/com/stream.h"
#include "platform/mapi/iattach.h"
#include "platform/mapi/imessage.h"

namespace fl::test {

// The calls of IMAPIProp and IMessage a test can make fail. GetAllProps is GetProps without a tag
// list (every property), GetProps the form with one.
enum class MapiCall {
    SaveChanges,
    GetProps,
    GetAllProps,
    GetPropList,
    OpenProperty,
    SetProps,
    DeleteProps,
    GetNamesFromIDs,
    GetIDsFromNames,
    GetAttachmentTable,
    OpenAttach,
    CreateAttach,
    DeleteAttach,
    GetRecipientTable,
    ModifyRecipients,
};

// What the wrapped objects do wrong. Shared by every wrapper of one message, so a test can change
// it while they live.
struct MapiFaults {
    // Calls that give their code at once without reaching the real object.
    std::map<MapiCall, com::HRESULT> failing;
    // When set, gets every stream opened with OpenProperty(IID_IStream) and gives the one the
    // caller receives.
    std::function<com::Ptr<com::IStream>(com::Ptr<com::IStream>)> wrapStream;

    void Fail(MapiCall call, com::HRESULT code = com::codes::MAPI_E_CALL_FAILED) {
        failing[call] = code;
    }
    std::optional<com::HRESULT> FailureOf(MapiCall call) const {
        const auto it = failing.find(call);
        return it == failing.end() ? std::nullopt : std::optional<com::HRESULT>(it->second);
    }
};

// `message` behind the wrapper; empty for an empty message.
inline com::Ptr<mapi::IMessage> WrapWithFaults(com::Ptr<mapi::IMessage> message,
                                               std::shared_ptr<MapiFaults> faults);

namespace detail {

// The property interface of I, forwarded.
template <class I>
class FaultyProp : public com::Object<I> {
public:
    FaultyProp(com::Ptr<I> inner, std::shared_ptr<MapiFaults> faults)
        : inner_(std::move(inner)), faults_(std::move(faults)) {}

    com::HRESULT SaveChanges(com::ULONG flags) override {
        if (auto hr = faults_->FailureOf(MapiCall::SaveChanges)) return *hr;
        return inner_->SaveChanges(flags);
    }
    com::HRESULT GetProps(const mapi::PropTagArray* tags, com::ULONG flags,
                          mapi::PropValues& values) override {
        if (auto hr = faults_->FailureOf(tags ? MapiCall::GetProps : MapiCall::GetAllProps)) {
            return *hr;
        }
        return inner_->GetProps(tags, flags, values);
    }
    com::HRESULT GetPropList(com::ULONG flags, mapi::PropTagArray& tags) override {
        if (auto hr = faults_->FailureOf(MapiCall::GetPropList)) return *hr;
        return inner_->GetPropList(flags, tags);
    }
    com::HRESULT OpenProperty(mapi::PropTag tag, const com::IID& iid, com::ULONG options,
                              com::ULONG flags, com::Ptr<com::IUnknown>& object) override {
        if (auto hr = faults_->FailureOf(MapiCall::OpenProperty)) return *hr;
        const com::HRESULT hr = inner_->OpenProperty(tag, iid, options, flags, object);
        if (hr != com::S_OK || !object) return hr;
        if (iid == com::IID_IStream && faults_->wrapStream) {
            object = faults_->wrapStream(object.As<com::IStream>());
        } else if (iid == mapi::IID_IMessage) {
            object = WrapWithFaults(object.As<mapi::IMessage>(), faults_);
        }
        return hr;
    }
    com::HRESULT SetProps(const mapi::PropValues& values, mapi::PropProblems* problems) override {
        if (auto hr = faults_->FailureOf(MapiCall::SetProps)) return *hr;
        return inner_->SetProps(values, problems);
    }
    com::HRESULT DeleteProps(const mapi::PropTagArray& tags,
                             mapi::PropProblems* problems) override {
        if (auto hr = faults_->FailureOf(MapiCall::DeleteProps)) return *hr;
        return inner_->DeleteProps(tags, problems);
    }
    com::HRESULT GetNamesFromIDs(mapi::PropTagArray& tags, const com::GUID* set, com::ULONG flags,
                                 std::vector<std::optional<mapi::MAPINAMEID>>& names) override {
        if (auto hr = faults_->FailureOf(MapiCall::GetNamesFromIDs)) return *hr;
        return inner_->GetNamesFromIDs(tags, set, flags, names);
    }
    com::HRESULT GetIDsFromNames(const std::vector<mapi::MAPINAMEID>& names, com::ULONG flags,
                                 mapi::PropTagArray& tags) override {
        if (auto hr = faults_->FailureOf(MapiCall::GetIDsFromNames)) return *hr;
        return inner_->GetIDsFromNames(names, flags, tags);
    }

protected:
    com::Ptr<I> inner_;
    std::shared_ptr<MapiFaults> faults_;
};

class FaultyAttach final : public FaultyProp<mapi::IAttach> {
public:
    using FaultyProp::FaultyProp;
};

class FaultyMessage final : public FaultyProp<mapi::IMessage> {
public:
    using FaultyProp::FaultyProp;

    com::HRESULT GetAttachmentTable(com::ULONG flags, com::Ptr<mapi::IMAPITable>& table) override {
        if (auto hr = faults_->FailureOf(MapiCall::GetAttachmentTable)) return *hr;
        return inner_->GetAttachmentTable(flags, table);
    }
    com::HRESULT OpenAttach(com::ULONG number, const com::IID* iid, com::ULONG flags,
                            com::Ptr<mapi::IAttach>& attach) override {
        if (auto hr = faults_->FailureOf(MapiCall::OpenAttach)) return *hr;
        const com::HRESULT hr = inner_->OpenAttach(number, iid, flags, attach);
        if (hr == com::S_OK && attach) attach = com::MakeObject<FaultyAttach>(attach, faults_);
        return hr;
    }
    com::HRESULT CreateAttach(const com::IID* iid, com::ULONG flags, com::ULONG& number,
                              com::Ptr<mapi::IAttach>& attach) override {
        if (auto hr = faults_->FailureOf(MapiCall::CreateAttach)) return *hr;
        const com::HRESULT hr = inner_->CreateAttach(iid, flags, number, attach);
        if (hr == com::S_OK && attach) attach = com::MakeObject<FaultyAttach>(attach, faults_);
        return hr;
    }
    com::HRESULT DeleteAttach(com::ULONG number, com::ULONG flags) override {
        if (auto hr = faults_->FailureOf(MapiCall::DeleteAttach)) return *hr;
        return inner_->DeleteAttach(number, flags);
    }
    com::HRESULT GetRecipientTable(com::ULONG flags, com::Ptr<mapi::IMAPITable>& table) override {
        if (auto hr = faults_->FailureOf(MapiCall::GetRecipientTable)) return *hr;
        return inner_->GetRecipientTable(flags, table);
    }
    com::HRESULT ModifyRecipients(com::ULONG flags, const mapi::RowSet& rows) override {
        if (auto hr = faults_->FailureOf(MapiCall::ModifyRecipients)) return *hr;
        return inner_->ModifyRecipients(flags, rows);
    }
};

}  // namespace detail

inline com::Ptr<mapi::IMessage> WrapWithFaults(com::Ptr<mapi::IMessage> message,
                                               std::shared_ptr<MapiFaults> faults) {
    if (!message) return {};
    return com::MakeObject<detail::FaultyMessage>(std::move(message), std::move(faults));
}

}  // namespace fl::test
