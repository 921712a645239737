#include "fernlink/store/uUtilsStoreAccount.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_prop.h"
#include "platform/mapi/mapi_util.h"

namespace fernlink {

using namespace mapi;

HRESULT OpenRootFolder(IMsgStore* store, ULONG flags, com::Ptr<IMAPIFolder>& root) {
    root = nullptr;
    if (!store) return MAPI_E_INVALID_PARAMETER;
    ULONG type = 0;
    com::Ptr<com::IUnknown> object;
    HRESULT hr = store->OpenEntry({}, &IID_IMAPIFolder, flags, type, object);
    if (hr != S_OK) return hr;
    root = object.As<IMAPIFolder>();
    return root ? S_OK : MAPI_E_INTERFACE_NOT_SUPPORTED;
}

HRESULT ReadStoreAccount(IMAPIProp* root, TStoreAccount& account) {
    account = {};
    if (!root) return MAPI_E_INVALID_PARAMETER;
    const PropTagArray tags{PR_ACCOUNT_MAPPED,
                            PR_ACCOUNT_HOST,
                            PR_ACCOUNT_LOGIN,
                            PR_ACCOUNT_PASSWORD,
                            PR_ACCOUNT_REMEMBER_PASSWORD,
                            PR_ACCOUNT_SSL,
                            PR_ACCOUNT_PORT};
    PropValues values;
    HRESULT hr = root->GetProps(&tags, 0, values);
    if (com::Failed(hr)) return hr;
    // Each value is used only when it came back with the tag asked for.
    auto flag = [&](PropTag tag, bool& out) {
        if (const PropValue* v = FindProp(values, tag); v && v->As<bool>()) out = *v->As<bool>();
    };
    auto text = [&](PropTag tag, std::string& out) {
        if (const PropValue* v = FindProp(values, tag); v && v->As<std::string>())
            out = *v->As<std::string>();
    };
    flag(PR_ACCOUNT_MAPPED, account.Mapped);
    text(PR_ACCOUNT_HOST, account.Host);
    text(PR_ACCOUNT_LOGIN, account.Login);
    text(PR_ACCOUNT_PASSWORD, account.Password);
    flag(PR_ACCOUNT_REMEMBER_PASSWORD, account.RememberPassword);
    flag(PR_ACCOUNT_SSL, account.UseSSL);
    if (const PropValue* v = FindProp(values, PR_ACCOUNT_PORT); v && v->As<std::int32_t>())
        account.Port = *v->As<std::int32_t>();
    return S_OK;
}

HRESULT ReadStoreAccount(IMsgStore* store, TStoreAccount& account) {
    account = {};
    com::Ptr<IMAPIFolder> root;
    HRESULT hr = OpenRootFolder(store, MAPI_BEST_ACCESS, root);
    if (hr != S_OK) return hr;
    return ReadStoreAccount(root.get(), account);
}

HRESULT WriteStoreAccount(IMAPIProp* root, const TStoreAccount& account) {
    if (!root) return MAPI_E_INVALID_PARAMETER;
    PropProblems problems;
    HRESULT hr = root->SetProps(
        {BoolProp(PR_ACCOUNT_MAPPED, account.Mapped), String8Prop(PR_ACCOUNT_HOST, account.Host),
         String8Prop(PR_ACCOUNT_LOGIN, account.Login),
         String8Prop(PR_ACCOUNT_PASSWORD, account.Password),
         BoolProp(PR_ACCOUNT_REMEMBER_PASSWORD, account.RememberPassword),
         BoolProp(PR_ACCOUNT_SSL, account.UseSSL), LongProp(PR_ACCOUNT_PORT, account.Port)},
        &problems);
    if (com::Failed(hr)) return hr;
    return problems.empty() ? S_OK : problems.front().scode;
}

bool IsGroupWareStore(IMsgStore* store) {
    try {
        com::Ptr<IMAPIFolder> root;
        if (OpenRootFolder(store, MAPI_BEST_ACCESS, root) != S_OK) return false;
        PropValue value;
        if (HrGetOneProp(root.get(), PR_ACCOUNT_MAPPED, value) != S_OK) return false;
        return value.tag == PR_ACCOUNT_MAPPED && value.As<bool>() && *value.As<bool>();
    } catch (...) {
        return false;
    }
}

}  // namespace fernlink
