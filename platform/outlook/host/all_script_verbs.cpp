#include "platform/outlook/host/script.h"

namespace outlook {

// Each part of the host that adds verbs contributes one table here.
std::vector<ScriptVerb> AllScriptVerbs() {
    std::vector<ScriptVerb> verbs;
    for (auto table : {CoreScriptVerbs(), ExtensionScriptVerbs(), RegistrationScriptVerbs()})
        verbs.insert(verbs.end(), table.begin(), table.end());
    return verbs;
}

}  // namespace outlook
