#include "platform/win/dialog_template.h"

#include <mutex>
#include <utility>

#include "platform/win/module_path.h"

namespace win {
namespace {

constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

struct TemplateTable {
    std::mutex mutex;
    std::map<HINSTANCE, std::map<int, DialogTemplate>> modules;
};

TemplateTable& Table() {
    static TemplateTable table;
    return table;
}

}  // namespace

DialogTemplateRegistration::DialogTemplateRegistration(const void* anchor,
                                                       std::map<int, DialogTemplate> templates)
    : module_(ModuleHandleOf(anchor)) {
    std::lock_guard lock(Table().mutex);
    auto& registered = Table().modules[module_];
    for (auto& [id, dialog] : templates)
        registered[id] = dialog;
    templates_ = std::move(templates);
}

DialogTemplateRegistration::~DialogTemplateRegistration() {
    std::lock_guard lock(Table().mutex);
    auto it = Table().modules.find(module_);
    if (it == Table().modules.end()) return;
    for (const auto& [id, dialog] : templates_)
        it->second.erase(id);
    if (it->second.empty()) Table().modules.erase(it);
}

std::optional<DialogTemplate> FindDialogTemplate(HINSTANCE module, const char* name) {
    if (!IS_INTRESOURCE(name)) return std::nullopt;
    const int id = static_cast<int>(reinterpret_cast<std::uintptr_t>(name));
    std::lock_guard lock(Table().mutex);
    auto it = Table().modules.find(module);
    if (it == Table().modules.end()) return std::nullopt;
    auto found = it->second.find(id);
    if (found == it->second.end()) return std::nullopt;
    return found->second;
}

RECT MapDialogRect(const RECT& units) {
    return RECT{units.left * kBaseUnitX / 4, units.top * kBaseUnitY / 8,
                units.right * kBaseUnitX / 4, units.bottom * kBaseUnitY / 8};
}

}  // namespace win
