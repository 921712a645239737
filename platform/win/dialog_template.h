#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/win/window_types.h"

// Dialog templates, the DIALOG resources of a module. A library registers its templates once,
// from a static object, under its own module handle; a host that is handed (module, template id)
// finds them here, as it would find a DIALOG resource in a Windows module.
namespace win {

inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD DS_MODALFRAME = 0x00000080;
inline constexpr DWORD DS_SETFONT = 0x00000040;

struct DialogTemplate {
    DWORD style = 0;
    std::string caption;
    RECT rect{};  // {x, y, x + width, y + height} in dialog units
    std::string font = "MS Sans Serif";
    int point_size = 8;
};

// Registers the templates of the module that contains `anchor` (any function or object of that
// module) for as long as the object lives.
class DialogTemplateRegistration {
public:
    DialogTemplateRegistration(const void* anchor, std::map<int, DialogTemplate> templates);
    ~DialogTemplateRegistration();
    DialogTemplateRegistration(const DialogTemplateRegistration&) = delete;
    DialogTemplateRegistration& operator=(const DialogTemplateRegistration&) = delete;

private:
    HINSTANCE module_;
    std::map<int, DialogTemplate> templates_;
};

// The template `name` (an id made with MAKEINTRESOURCE) of `module`; nullopt when the module
// registered none of that id, or `name` is a string name.
std::optional<DialogTemplate> FindDialogTemplate(HINSTANCE module, const char* name);

// Dialog units to pixels with the base units of the templates' font (MS Sans Serif 8 point:
// 6 by 13 pixels): x * 6 / 4 and y * 13 / 8, as MapDialogRect computes them.
RECT MapDialogRect(const RECT& dialog_units);

}  // namespace win
