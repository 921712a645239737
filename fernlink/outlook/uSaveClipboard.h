#pragma once

#include <memory>
#include <string>

#include "platform/win/clipboard.h"

namespace fernlink {

// A copy of the clipboard's text, rich text, bitmap and metafile, taken before the toolbar code
// borrows the clipboard to paste button faces and put back afterwards. Other formats are lost.
class TSaveClipboard {
public:
    TSaveClipboard();
    ~TSaveClipboard();
    TSaveClipboard(const TSaveClipboard&) = delete;
    TSaveClipboard& operator=(const TSaveClipboard&) = delete;

    // CF_TEXT; empty = none saved.
    std::string Text;
    // The "Rich Text Format" data up to its first NUL; empty = none saved.
    std::string RichText;
    // Copies of CF_BITMAP and CF_METAFILEPICT; null = none saved.
    std::unique_ptr<win::Bitmap> Bitmap;
    std::unique_ptr<std::string> Metafile;
    // The registered identifier of "Rich Text Format".
    win::UINT RichTextFormat = 0;

    void Clear();
    // Clear, then copy each of the four formats the clipboard offers. False when the clipboard
    // could not be opened (nothing is saved then).
    bool Save();
    // Empties the clipboard once and puts back what was saved; leaves it as it is when nothing
    // was saved. False when the clipboard could not be opened.
    bool Restore();

private:
    bool HoldsAnything() const;
};

}  // namespace fernlink
