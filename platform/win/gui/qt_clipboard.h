#pragma once

#include "platform/win/clipboard.h"

// The desktop's clipboard (QClipboard) as the clipboard provider of the GUI host. Formats map to
// MIME types: CF_TEXT is text/plain (UTF-8), "Rich Text Format" is text/rtf, CF_BITMAP an image,
// CF_METAFILEPICT "application/x-fernlink-metafilepict"; any other registered format travels as
// "application/x-fernlink-clipboard-<id>" inside this process. Use it on the GUI thread.
namespace win::gui {

class QtClipboard : public ClipboardProvider {
public:
    ClipboardContents Read() override;
    void Write(ClipboardContents contents) override;
};

// The registered format of rich text ("Rich Text Format").
UINT RichTextFormat();

}  // namespace win::gui
