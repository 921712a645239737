#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/win/window_types.h"

// The clipboard goes through a provider: the GUI host uses the desktop's clipboard, the headless
// host and the tests an in-memory one. On top sit the Windows-shaped calls: open, read or replace
// formats, close; changes reach the provider when the clipboard is closed.
namespace win {

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_BITMAP = 2;
inline constexpr UINT CF_METAFILEPICT = 3;

// A picture: rows top to bottom, each pixel 0x00RRGGBB.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Bitmap&) const = default;
};

// CF_BITMAP holds a Bitmap; every other format holds bytes (CF_TEXT without its closing NUL).
using ClipboardData = std::variant<std::string, Bitmap>;
using ClipboardContents = std::map<UINT, ClipboardData>;

class ClipboardProvider {
public:
    virtual ~ClipboardProvider() = default;
    virtual ClipboardContents Read() = 0;
    virtual void Write(ClipboardContents contents) = 0;
};

// A clipboard in memory. Thread-safe.
class MemoryClipboard : public ClipboardProvider {
public:
    ClipboardContents Read() override;
    void Write(ClipboardContents contents) override;

private:
    std::mutex mutex_;
    ClipboardContents contents_;
};

// Installs the process's provider and returns the previous one; nullptr restores a fresh empty
// in-memory clipboard.
std::shared_ptr<ClipboardProvider> SetClipboardProvider(
    std::shared_ptr<ClipboardProvider> provider);
std::shared_ptr<ClipboardProvider> GetClipboardProvider();

// The identifier of a named format (from 0xC000); the same name, in any letter case, gives the same
// identifier for the life of the process. 0 for an empty name.
UINT RegisterClipboardFormat(std::string_view name);

// Opens the clipboard for the calling thread; false while another thread holds it open.
bool OpenClipboard(HWND owner);
// Closes it and hands the changes made while open to the provider; false when not open here.
bool CloseClipboard();
// The calls below need the clipboard open on the calling thread (ERROR_CLIPBOARD_NOT_OPEN).
bool EmptyClipboard();
// Replaces one format; false also for a CF_BITMAP that is not a Bitmap or bytes under CF_BITMAP.
bool SetClipboardData(UINT format, ClipboardData data);
std::optional<ClipboardData> GetClipboardData(UINT format);
// Needs no open clipboard.
bool IsClipboardFormatAvailable(UINT format);

}  // namespace win
