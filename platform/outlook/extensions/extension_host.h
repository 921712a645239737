#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outlook/extensions/extension_library.h"
#include "platform/outlook/extensions/extension_registration.h"
#include "platform/outlook/extensions/iexchext_commands.h"
#include "platform/outlook/extensions/iexchext_message_events.h"
#include "platform/outlook/extensions/iexchext_property_sheets.h"
#include "platform/outlook/extensions/iexchext_user_events.h"

namespace outlook {

// Where the host writes what went wrong with an extension (one line each).
using ExtensionLog = std::function<void(std::string_view line)>;

// The first command number handed to InstallCommands.
inline constexpr win::UINT kFirstExtensionCommand = 0x5000;

// The extensions of one host: loads the registered libraries and installs their extension
// objects in the host's contexts. Following the registration's maps, an extension is installed
// only in the contexts its context map announces and asked (QueryInterface) only for the
// interfaces its interface map announces; each context gets a fresh object from the entry point.
// Everything runs on the host's user-interface thread.
class ExtensionHost {
public:
    // An extension installed in one context, with the interfaces it gave there.
    struct Installed {
        std::string name;
        com::Ptr<IExchExt> extension;
        com::Ptr<IExchExtCommands> commands;
        com::Ptr<IExchExtUserEvents> user_events;
        com::Ptr<IExchExtMessageEvents> message_events;
        com::Ptr<IExchExtPropertySheets> property_sheets;
    };

    // `log` gets a line per library that is skipped; the default writes to standard error.
    explicit ExtensionHost(ExtensionLog log = {});
    ~ExtensionHost();  // releases every extension object before the libraries
    ExtensionHost(const ExtensionHost&) = delete;
    ExtensionHost& operator=(const ExtensionHost&) = delete;

    // Loads every extension registered under HKEY_LOCAL_MACHINE kExtensionsKey, in the key's
    // value order. A value that is no registration, or a library that does not load or lacks its
    // entry point, is logged and skipped. Returns the names loaded.
    std::vector<std::string> LoadRegistered();
    // Loads one; false (logged) when it cannot be used or an extension of that name is loaded.
    bool Load(const ExtensionRegistration& registration);
    std::vector<std::string> LoadedNames() const;

    // Offers context `context` to every loaded extension whose context map announces it, in
    // load order: a new object from the entry point, Install(callback, context, flags), and on
    // S_OK the interfaces of the interface map that belong to the context. An extension that
    // refuses stays out of the context. Installing a context again replaces the objects of the
    // last installation. Returns how many took part.
    int Install(ULONG context, IExchExtCallback* callback, ULONG flags = 0);
    // Installs the contexts one after another, in the order given.
    void InstallContexts(const std::vector<ULONG>& order, IExchExtCallback* callback);
    // Drops the objects installed in `context`.
    void Uninstall(ULONG context);
    // The extensions taking part in `context`, in load order.
    std::vector<Installed> InstalledIn(ULONG context) const;

    // The viewer's window is ready: InstallCommands on every commands interface of the viewer
    // context, numbering from kFirstExtensionCommand.
    void InstallCommands(IExchExtCallback* callback, win::HWND window);
    // A WM_COMMAND of the viewer: DoCommand on each extension until one answers S_OK; true then.
    bool DoCommand(IExchExtCallback* callback, win::UINT command);
    // The viewer shows another object, or its selection changed.
    void ObjectChanged(IExchExtCallback* callback);
    void SelectionChanged(IExchExtCallback* callback);

    void Log(std::string_view line) const;

private:
    struct Extension {
        ExtensionRegistration registration;
        std::unique_ptr<ExtensionLibrary> library;
        std::map<ULONG, Installed> contexts;
    };

    ExtensionLog log_;
    std::vector<std::unique_ptr<Extension>> extensions_;
};

}  // namespace outlook
