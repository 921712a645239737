#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/fernlink-sync/desktop_session.h"
#include "tools/fernlink-sync/sync_arguments.h"

// "fernlink-sync list": what a desktop root holds for the synchroniser, read from the stores
// without connecting to the server.
namespace fernlink::synccli {

// One GroupWare folder of a mapped store.
struct TListedFolder {
    std::string Path;        // host path "STORE/FOLDER/SUBFOLDER"
    std::string ServerName;  // mailbox name on the server; empty before the first run
    std::string Class;       // container class ("IPF.Contact" ...)
    std::string LastSync;    // local time "YYYY-MM-DD HH:MM:SS"; empty when never synchronised
};

// One mapped store with its account and folders.
struct TListedStore {
    std::string Name;
    std::string Host;
    std::int32_t Port = 0;
    std::string Login;
    bool TLS = false;
    bool RememberPassword = false;
    std::vector<TListedFolder> Folders;
};

// The mapped stores of the session's profile, in profile order, with their GroupWare folders
// depth first.
std::vector<TListedStore> ListStores(TDesktopSession& session);

// Prints the listing: per store a line "NAME  LOGIN@HOST:PORT[ TLS]", then per folder its path
// below the store, server name, class and last synchronisation, in columns. Gives the exit status.
int RunList(const TListArguments& args, TDesktopSession& session, std::FILE* out, std::FILE* err);

// For a name that matched nothing: the names that exist, one per line after `heading`, on `err`.
void PrintKnownNames(std::FILE* err, const std::string& heading,
                     const std::vector<std::string>& names);

}  // namespace fernlink::synccli
