#include "fernlink/ui/uConfigPages.h"

#include "fernlink/ui/fToolsOptions.h"

namespace fernlink {

std::unique_ptr<TPropPage> CreateToolsOptionsPage(com::Ptr<mapi::IMAPISession> session,
                                                  TStoreOptionsPageFactory storeOptions) {
    return std::make_unique<TToolsOptionsPage>(std::move(session), std::move(storeOptions));
}

std::unique_ptr<TPropPage> CreateFolderOptionsPage(TFolderOptionsTarget target) {
    return std::make_unique<TFolderOptionsPage>(std::move(target));
}

}  // namespace fernlink
