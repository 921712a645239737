#pragma once

#include <filesystem>
#include <string_view>

#include "platform/cclient/cclient.h"

// The IMAP library, loaded at run time from the plug-in's own directory and bound by name. Only
// the types and constants of its C header are used at compile time; no entry is linked.
namespace fernlink {

inline constexpr std::string_view kIMAPLibraryFileName = "libcclient.so";

// The entries the plug-in calls, each bound by its exported name.
struct TIMAPLibrary {
    decltype(&::setup_mm_callbacks) setup_mm_callbacks = nullptr;
    decltype(&::mail_parameters) mail_parameters = nullptr;
    decltype(&::mail_open) mail_open = nullptr;
    decltype(&::mail_close_full) mail_close_full = nullptr;
    decltype(&::mail_ping) mail_ping = nullptr;
    decltype(&::mail_stream_nmsgs) mail_stream_nmsgs = nullptr;
    decltype(&::mail_stream_uid_validity) mail_stream_uid_validity = nullptr;
    decltype(&::mail_stream_mailbox) mail_stream_mailbox = nullptr;
    decltype(&::mail_stream_local) mail_stream_local = nullptr;
    decltype(&::mail_rename) mail_rename = nullptr;
    decltype(&::mail_delete) mail_delete = nullptr;
    decltype(&::imap_getacl) imap_getacl = nullptr;
    decltype(&::imap_myrights) imap_myrights = nullptr;
    decltype(&::imap_setacl) imap_setacl = nullptr;
    decltype(&::imap_deleteacl) imap_deleteacl = nullptr;
    decltype(&::mail_flag) mail_flag = nullptr;
    decltype(&::mail_fetch_flags) mail_fetch_flags = nullptr;
    decltype(&::mail_elt) mail_elt = nullptr;
    decltype(&::mail_fetch_body) mail_fetch_body = nullptr;
    decltype(&::mail_gc) mail_gc = nullptr;
    decltype(&::mail_append_put) mail_append_put = nullptr;
    decltype(&::mail_stream_uidplus) mail_stream_uidplus = nullptr;
    decltype(&::mail_gwinit) mail_gwinit = nullptr;
    decltype(&::mail_gwlist) mail_gwlist = nullptr;
    decltype(&::mail_gwcreate) mail_gwcreate = nullptr;
    decltype(&::mail_gwuserlist) mail_gwuserlist = nullptr;
    decltype(&::mail_swaplet) mail_swaplet = nullptr;
    decltype(&::mail_swaplet_signature) mail_swaplet_signature = nullptr;
};

// The directory of the module that contains the plug-in's code (libfernlink.so, or the program a
// test links it into); empty when it cannot be worked out.
std::filesystem::path PluginDirectory();

// Loads kIMAPLibraryFileName from `directory` (an absolute path; the loader's search path is never
// used) and binds every entry of TIMAPLibrary. A missing file or entry leaves nothing bound and
// the library unloaded; the reason goes to the log. True when bound. Replaces an earlier binding.
// Call with IMAPLock held.
bool LoadIMAPLibrary(const std::filesystem::path& directory);

// Forgets the entries and unloads the library. Call with IMAPLock held.
void UnloadIMAPLibrary();

// The bound entries; null while the library is not bound. Valid until UnloadIMAPLibrary. Use
// with IMAPLock held.
const TIMAPLibrary* IMAPLibrary();

}  // namespace fernlink
