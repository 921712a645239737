/*
 * Wraps an Explorer and frees its button sinks before the base class's destructor runs.
 */
#include "fernlink/outlook/uExtensionExplorer.h"

namespace fernlink {

TAddinExplorer::TAddinExplorer(com::Ptr<com::IDispatch> explorer)
    : TOutlookExplorer(std::move(explorer)) {}

TAddinExplorer::~TAddinExplorer() {
    Buttons.clear();
}

}  // namespace fernlink
