#pragma once

#include <string>

#include "platform/com/hresult.h"
#include "platform/com/ptr.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imessage.h"

namespace fernlink {

// The one door between the synchronisation engine and the user interface. The engine runs on a
// background thread and reaches status lines, prompts, message boxes and the creation of new
// messages only through this sink. Calls come from the thread that runs the request, except
// SetCancelled, which the main thread may call too.
class TProgress {
public:
    virtual ~TProgress() = default;

    // Marks the running request cancelled (true) or not.
    virtual void SetCancelled(bool cancelled) = 0;
    // Whether the request has been cancelled, by the user or by the engine itself.
    virtual bool IsCancelled() = 0;
    // Replaces the request's status line and the filled part (0.0 to 1.0) of its progress bar;
    // returns at once.
    virtual void SetStatus(const std::string& text, float fraction) = 0;
    // Asks for one line of text, masked when `mask` is set; `text` holds the initial value and, on
    // true (OK), the text entered. False on Cancel. Blocks until answered.
    virtual bool PromptPassword(const std::string& caption, const std::string& prompt, bool mask,
                                std::string& text) = 0;
    // Shows a message box (Windows MB_* style) and gives the button chosen (ID*). Blocks.
    virtual int ShowMessageBox(const std::string& text, const std::string& caption, int style) = 0;
    // Creates a new message in `folder` with MAPI `flags` (0 for an item, MAPI_ASSOCIATED for a
    // hidden message); the MAPI result. Blocks.
    [[nodiscard]] virtual com::HRESULT CreateMessage(mapi::IMAPIFolder* folder, mapi::ULONG flags,
                                                     com::Ptr<mapi::IMessage>& message) = 0;
};

}  // namespace fernlink
