/*
 * Saves and restores four clipboard formats around code that uses the clipboard for itself. Save
 * and Restore each open the clipboard through a scope guard, so it is closed on every return. Save
 * copies bytes or a bitmap into the members. Restore empties the clipboard once and writes the
 * saved formats back.
 */
#include "fernlink/outlook/uSaveClipboard.h"

namespace fernlink {

namespace {

// Closes the clipboard on every way out of a scope that opened it.
class TOpenClipboard {
public:
    // open_ records whether OpenClipboard succeeded, so only a successful open is later closed.
    TOpenClipboard() : open_(win::OpenClipboard(nullptr)) {}
    ~TOpenClipboard() {
        if (open_) (void)win::CloseClipboard();
    }
    TOpenClipboard(const TOpenClipboard&) = delete;
    TOpenClipboard& operator=(const TOpenClipboard&) = delete;
    bool IsOpen() const { return open_; }

private:
    bool open_;
};

// The bytes of `format` when the clipboard offers them.
std::optional<std::string> BytesOf(win::UINT format) {
    // Availability is checked first. Data that is not a byte string, such as a bitmap handle, also
    // gives nullopt.
    if (!win::IsClipboardFormatAvailable(format)) return std::nullopt;
    auto data = win::GetClipboardData(format);
    auto* bytes = data ? std::get_if<std::string>(&*data) : nullptr;
    if (bytes == nullptr) return std::nullopt;
    return std::move(*bytes);
}

}  // namespace

// Registering the same name yields the same identifier each time, so Save and Restore agree on the
// rich text format.
TSaveClipboard::TSaveClipboard()
    : RichTextFormat(win::RegisterClipboardFormat("Rich Text Format")) {
    Clear();
}

TSaveClipboard::~TSaveClipboard() {
    Clear();
}

void TSaveClipboard::Clear() {
    Text.clear();
    RichText.clear();
    Bitmap.reset();
    Metafile.reset();
}

bool TSaveClipboard::Save() {
    Clear();
    TOpenClipboard clipboard;
    if (!clipboard.IsOpen()) return false;
    // Text is cut at the first NUL, so the terminator and anything after it are dropped; for
    // example "ab\0" is saved as "ab".
    if (auto text = BytesOf(win::CF_TEXT)) Text = text->substr(0, text->find('\0'));
    if (auto rtf = BytesOf(RichTextFormat)) RichText = rtf->substr(0, rtf->find('\0'));
    // A bitmap comes back as a win::Bitmap, not as bytes, so BytesOf cannot read it. The copy is
    // owned by Bitmap.
    if (win::IsClipboardFormatAvailable(win::CF_BITMAP)) {
        const auto data = win::GetClipboardData(win::CF_BITMAP);
        if (const auto* bitmap = data ? std::get_if<win::Bitmap>(&*data) : nullptr)
            Bitmap = std::make_unique<win::Bitmap>(*bitmap);
    }
    // The metafile is kept whole, NULs included, because its data is binary.
    if (auto metafile = BytesOf(win::CF_METAFILEPICT))
        Metafile = std::make_unique<std::string>(std::move(*metafile));
    return true;
}

bool TSaveClipboard::HoldsAnything() const {
    return !Text.empty() || !RichText.empty() || Bitmap || Metafile;
}

bool TSaveClipboard::Restore() {
    TOpenClipboard clipboard;
    if (!clipboard.IsOpen()) return false;
    // When nothing was saved, the clipboard is opened and closed but left untouched, and the call
    // still reports success.
    if (!HoldsAnything()) return true;
    (void)win::EmptyClipboard();
    // Failures of single formats are ignored; the result reports only whether the clipboard
    // opened.
    if (!Text.empty()) (void)win::SetClipboardData(win::CF_TEXT, Text);
    // Rich text goes back with its terminating NUL, as readers of the format expect.
    if (!RichText.empty()) (void)win::SetClipboardData(RichTextFormat, RichText + '\0');
    if (Bitmap) (void)win::SetClipboardData(win::CF_BITMAP, *Bitmap);
    if (Metafile) (void)win::SetClipboardData(win::CF_METAFILEPICT, *Metafile);
    return true;
}

}  // namespace fernlink
