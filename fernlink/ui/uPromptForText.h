#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace fernlink {

// A modal one-line input dialog owned by `owner`, centred on the screen: the prompt above an edit
// field (at most 255 characters) that holds `text` all selected, masked with "*" when `mask` is
// set, and the buttons "Ok" and "Cancel". Laid out in units of the dialog font. True and the new
// text on Ok; false and `text` untouched on Cancel.
bool PromptForText(QWidget* owner, std::string_view caption, std::string_view prompt, bool mask,
                   std::string& text);

}  // namespace fernlink
