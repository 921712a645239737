#include "platform/outlook/extensions/extension_host.h"

#include <iostream>

namespace outlook {
namespace {

bool IsViewerContext(ULONG context) {
    return context >= EECONTEXT_VIEWER && context <= EECONTEXT_ADDRBOOK;
}

bool IsMessageContext(ULONG context) {
    return context >= EECONTEXT_SENDNOTEMESSAGE && context <= EECONTEXT_SENDRESENDMESSAGE;
}

// Which interfaces a context asks for: commands and user events in windows, message events in
// message windows, pages in the property-sheet context and in message windows.
bool ContextUses(ULONG context, ExtensionInterface which) {
    switch (which) {
        case ExtensionInterface::Commands:
        case ExtensionInterface::UserEvents:
            return IsViewerContext(context) || IsMessageContext(context);
        case ExtensionInterface::MessageEvents:
            return IsMessageContext(context);
        case ExtensionInterface::PropertySheets:
            return context == EECONTEXT_PROPERTYSHEETS || IsMessageContext(context);
        default:
            return false;  // interfaces this host does not offer
    }
}

template <class I>
com::Ptr<I> Query(const ExtensionRegistration& registration, ULONG context,
                  ExtensionInterface which, const com::Ptr<IExchExt>& extension) {
    if (!registration.OffersInterface(which) || !ContextUses(context, which)) return {};
    return extension.As<I>();
}

}  // namespace

ExtensionHost::ExtensionHost(ExtensionLog log) : log_(std::move(log)) {}

ExtensionHost::~ExtensionHost() {
    for (auto& extension : extensions_)
        extension->contexts.clear();
    extensions_.clear();
}

void ExtensionHost::Log(std::string_view line) const {
    if (log_) {
        log_(line);
    } else {
        std::cerr << "outlook-host: " << line << '\n';
    }
}

std::vector<std::string> ExtensionHost::LoadRegistered() {
    auto read = ReadExtensionRegistrations();
    for (const auto& error : read.errors)
        Log("extension skipped: " + error);
    std::vector<std::string> loaded;
    for (const auto& registration : read.registrations) {
        if (Load(registration)) loaded.push_back(registration.name);
    }
    return loaded;
}

bool ExtensionHost::Load(const ExtensionRegistration& registration) {
    for (const auto& extension : extensions_) {
        if (extension->registration.name == registration.name) {
            Log("extension skipped: " + registration.name + ": already loaded");
            return false;
        }
    }
    std::string error;
    auto library = ExtensionLibrary::Open(registration.path, registration.entry, error);
    if (!library) {
        Log("extension skipped: " + registration.name + ": " + error);
        return false;
    }
    auto extension = std::make_unique<Extension>();
    extension->registration = registration;
    extension->library = std::move(library);
    extensions_.push_back(std::move(extension));
    return true;
}

std::vector<std::string> ExtensionHost::LoadedNames() const {
    std::vector<std::string> names;
    for (const auto& extension : extensions_)
        names.push_back(extension->registration.name);
    return names;
}

int ExtensionHost::Install(ULONG context, IExchExtCallback* callback, ULONG flags) {
    int installed = 0;
    for (auto& extension : extensions_) {
        const auto& registration = extension->registration;
        if (!registration.InContext(context)) continue;
        extension->contexts.erase(context);
        auto object = extension->library->CreateExtension();
        if (!object) {
            Log("extension " + registration.name + ": the entry point gave no object");
            continue;
        }
        if (object->Install(callback, context, flags) != com::S_OK) continue;
        Installed entry;
        entry.name = registration.name;
        entry.commands =
            Query<IExchExtCommands>(registration, context, ExtensionInterface::Commands, object);
        entry.user_events = Query<IExchExtUserEvents>(registration, context,
                                                      ExtensionInterface::UserEvents, object);
        entry.message_events = Query<IExchExtMessageEvents>(
            registration, context, ExtensionInterface::MessageEvents, object);
        entry.property_sheets = Query<IExchExtPropertySheets>(
            registration, context, ExtensionInterface::PropertySheets, object);
        entry.extension = std::move(object);
        extension->contexts.emplace(context, std::move(entry));
        ++installed;
    }
    return installed;
}

void ExtensionHost::InstallContexts(const std::vector<ULONG>& order, IExchExtCallback* callback) {
    for (ULONG context : order)
        Install(context, callback);
}

void ExtensionHost::Uninstall(ULONG context) {
    for (auto& extension : extensions_)
        extension->contexts.erase(context);
}

std::vector<ExtensionHost::Installed> ExtensionHost::InstalledIn(ULONG context) const {
    std::vector<Installed> installed;
    for (const auto& extension : extensions_) {
        auto it = extension->contexts.find(context);
        if (it != extension->contexts.end()) installed.push_back(it->second);
    }
    return installed;
}

void ExtensionHost::InstallCommands(IExchExtCallback* callback, win::HWND window) {
    win::UINT next = kFirstExtensionCommand;
    for (const auto& entry : InstalledIn(EECONTEXT_VIEWER)) {
        if (!entry.commands) continue;
        win::UINT base = next;
        if (com::Succeeded(
                entry.commands->InstallCommands(callback, window, nullptr, &base, nullptr, 0, 0)) &&
            base > next) {
            next = base;
        }
    }
}

bool ExtensionHost::DoCommand(IExchExtCallback* callback, win::UINT command) {
    for (const auto& entry : InstalledIn(EECONTEXT_VIEWER)) {
        if (entry.commands && entry.commands->DoCommand(callback, command) == com::S_OK) {
            return true;
        }
    }
    return false;
}

void ExtensionHost::ObjectChanged(IExchExtCallback* callback) {
    for (const auto& entry : InstalledIn(EECONTEXT_VIEWER)) {
        if (entry.user_events) entry.user_events->OnObjectChange(callback);
    }
}

void ExtensionHost::SelectionChanged(IExchExtCallback* callback) {
    for (const auto& entry : InstalledIn(EECONTEXT_VIEWER)) {
        if (entry.user_events) entry.user_events->OnSelectionChange(callback);
    }
}

}  // namespace outlook
