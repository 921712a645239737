#include "platform/mapi/pst/pst_provider.h"

#include "platform/mapi/codepage.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/pst/entry_ids.h"
#include "platform/mapi/pst/errors.h"
#include "platform/mapi/pst/msg_store.h"
#include "platform/mapi/pst/store_file.h"

namespace mapi::pst {
namespace {

template <class Body>
HRESULT Reporting(std::string* error, Body&& body) {
    try {
        body();
        return S_OK;
    } catch (const ProviderError& e) {
        if (error) *error = e.what();
        return e.code();
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
        return MAPI_E_NOT_ENOUGH_MEMORY;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return MAPI_E_CALL_FAILED;
    }
}

}  // namespace

HRESULT CreateStore(const std::filesystem::path& path, std::string_view display_name,
                    std::string* error) {
    return Reporting(error, [&] { StoreFile::Create(path, display_name); });
}

HRESULT OpenStore(const std::filesystem::path& path, ULONG flags, const MAPIUID& provider_uid,
                  com::Ptr<IMsgStore>& store, std::string* error) {
    store.reset();
    return Reporting(error, [&] {
        auto file = StoreFile::Open(path);
        auto context = std::make_shared<StoreContext>();
        context->provider_uid = provider_uid;
        context->writable = (flags & (MDB_WRITE | MAPI_BEST_ACCESS)) != 0;
        context->store_entry_id =
            MakeStoreEntryId({provider_uid, file->uid(), std::filesystem::absolute(path).string()});
        context->file = std::move(file);
        store = com::MakeObject<MsgStore>(std::move(context));
    });
}

}  // namespace mapi::pst
