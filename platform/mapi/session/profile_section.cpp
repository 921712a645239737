#include "platform/mapi/session/profile_section.h"

#include <exception>

#include "platform/com/object.h"
#include "platform/mapi/flags.h"

namespace mapi::session {
namespace {

PropTag ListedTag(PropTag stored, ULONG flags) {
    ULONG type = PROP_TYPE(stored);
    if (type == PT_STRING8 || type == PT_UNICODE)
        return CHANGE_PROP_TYPE(stored, (flags & MAPI_UNICODE) ? PT_UNICODE : PT_STRING8);
    return stored;
}

class ProfileSection final : public com::Object<IProfSect> {
public:
    ProfileSection(std::shared_ptr<SessionState> state, const MAPIUID& uid, bool writable)
        : state_(std::move(state)), uid_(uid), writable_(writable) {}

    HRESULT SaveChanges(ULONG) override { return S_OK; }

    HRESULT GetProps(const PropTagArray* tags, ULONG flags, PropValues& values) override {
        if (tags && tags->empty()) return MAPI_E_INVALID_PARAMETER;
        return Guarded([&] {
            auto bag = state_->profile().Section(uid_);
            if (!bag) return MAPI_E_OBJECT_DELETED;
            values.clear();
            if (!tags) {
                for (const auto& [id, value] : *bag)
                    values.push_back(bag->Get(ListedTag(value.tag, flags), flags));
                return S_OK;
            }
            HRESULT hr = S_OK;
            for (PropTag tag : *tags) {
                values.push_back(bag->Get(tag, flags));
                if (values.back().IsError()) hr = MAPI_W_ERRORS_RETURNED;
            }
            return hr;
        });
    }

    HRESULT GetPropList(ULONG flags, PropTagArray& tags) override {
        return Guarded([&] {
            auto bag = state_->profile().Section(uid_);
            if (!bag) return MAPI_E_OBJECT_DELETED;
            tags.clear();
            for (const auto& [id, value] : *bag)
                tags.push_back(ListedTag(value.tag, flags));
            return S_OK;
        });
    }

    HRESULT OpenProperty(PropTag, const com::IID&, ULONG, ULONG,
                         com::Ptr<com::IUnknown>&) override {
        return MAPI_E_NO_SUPPORT;
    }

    HRESULT SetProps(const PropValues& values, PropProblems* problems) override {
        if (!writable_) return MAPI_E_NO_ACCESS;
        return Update([&](PropertyBag& bag) {
            for (ULONG i = 0; i < values.size(); ++i) {
                const PropValue& value = values[i];
                ULONG type = PROP_TYPE(value.tag);
                if (type == PT_ERROR || type == PT_NULL) continue;
                if (!ValueMatchesTag(value)) {
                    if (problems) problems->push_back({i, value.tag, MAPI_E_INVALID_TYPE});
                    continue;
                }
                bag.Set(value);
            }
        });
    }

    HRESULT DeleteProps(const PropTagArray& tags, PropProblems* problems) override {
        if (!writable_) return MAPI_E_NO_ACCESS;
        return Update([&](PropertyBag& bag) {
            for (ULONG i = 0; i < tags.size(); ++i) {
                if (!bag.Erase(tags[i]) && problems)
                    problems->push_back({i, tags[i], MAPI_E_NOT_FOUND});
            }
        });
    }

    HRESULT GetNamesFromIDs(PropTagArray&, const com::GUID*, ULONG,
                            std::vector<std::optional<MAPINAMEID>>&) override {
        return MAPI_E_NO_SUPPORT;
    }
    HRESULT GetIDsFromNames(const std::vector<MAPINAMEID>&, ULONG, PropTagArray&) override {
        return MAPI_E_NO_SUPPORT;
    }

private:
    template <class F>
    HRESULT Guarded(F&& body) {
        try {
            return body();
        } catch (const std::exception& e) {
            return state_->Fail(MAPI_E_CALL_FAILED, std::string("profile: ") + e.what());
        }
    }

    template <class F>
    HRESULT Update(F&& change) {
        std::lock_guard lock(update_mutex_);
        return Guarded([&] {
            auto bag = state_->profile().Section(uid_);
            if (!bag) return MAPI_E_OBJECT_DELETED;
            change(*bag);
            if (!state_->profile().WriteSections({{uid_, *bag}})) return MAPI_E_OBJECT_DELETED;
            return S_OK;
        });
    }

    std::shared_ptr<SessionState> state_;
    MAPIUID uid_;
    bool writable_;
    std::mutex update_mutex_;
};

}  // namespace

com::Ptr<IProfSect> MakeProfileSection(std::shared_ptr<SessionState> state, const MAPIUID& uid,
                                       bool writable) {
    return com::MakeObject<ProfileSection>(std::move(state), uid, writable);
}

}  // namespace mapi::session
