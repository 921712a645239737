#include "fernlink/store/uUtilsMapiProps.h"

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"

namespace fernlink {

using namespace mapi;

bool IsIPMSubtree(IMAPIFolder* folder, IMsgStore* store) {
    if (!folder || !store) return false;
    PropValue folderId;
    PropValue subtreeId;
    if (HrGetOneProp(folder, PR_ENTRYID, folderId) != S_OK || !folderId.As<Binary>()) return false;
    if (HrGetOneProp(store, PR_IPM_SUBTREE_ENTRYID, subtreeId) != S_OK || !subtreeId.As<Binary>())
        return false;
    ULONG same = 0;
    if (store->CompareEntryIDs(*folderId.As<Binary>(), *subtreeId.As<Binary>(), 0, same) != S_OK)
        return false;
    return same == MAPI_TRUE;
}

HRESULT SetMVBinaryProp(PropTag tag, IMAPIProp* object, const std::vector<std::string>& values) {
    if (PROP_TYPE(tag) != PT_MV_BINARY) return MAPI_E_INVALID_TYPE;
    if (!object) return MAPI_E_INVALID_PARAMETER;
    if (values.empty()) {
        PropProblems problems;
        HRESULT hr = object->DeleteProps({tag}, &problems);
        if (com::Failed(hr)) return hr;
        for (const PropProblem& problem : problems) {
            if (problem.scode != MAPI_E_NOT_FOUND) return problem.scode;
        }
        return S_OK;
    }
    std::vector<Binary> binaries;
    binaries.reserve(values.size());
    for (const std::string& value : values)
        binaries.emplace_back(value.begin(), value.end());
    return HrSetOneProp(object, PropValue{tag, std::move(binaries)});
}

}  // namespace fernlink
