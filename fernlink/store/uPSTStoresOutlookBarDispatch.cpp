#include "fernlink/store/uPSTStoresOutlookBarDispatch.h"

#include <stdexcept>

#include "platform/com/late_bound.h"

namespace fernlink {

namespace {

// What an object-model call that fails raises.
class EOleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

com::Variant Check(com::LateResult result, std::string_view what) {
    if (!result.ok()) throw EOleError(std::string(what) + " failed");
    return std::move(result.value);
}

com::Ptr<com::IDispatch> Object(com::LateResult result, std::string_view what) {
    com::Ptr<com::IDispatch> object = result.Object();
    if (!result.ok() || !object) throw EOleError(std::string(what) + " failed");
    return object;
}

class TDispatchShortcut : public TOutlookBarShortcut {
public:
    explicit TDispatchShortcut(com::Ptr<com::IDispatch> shortcut)
        : shortcut_(std::move(shortcut)) {}

    bool AnswersTo(std::string_view name) override { return com::HasMember(shortcut_.get(), name); }
    void SetIcon(const std::filesystem::path& iconFile) override {
        Check(com::CallMethod(shortcut_.get(), "SetIcon", {com::Variant(iconFile.string())}),
              "SetIcon");
    }

private:
    com::Ptr<com::IDispatch> shortcut_;
};

class TDispatchShortcuts : public TOutlookBarShortcuts {
public:
    TDispatchShortcuts(com::Ptr<com::IDispatch> application, com::Ptr<com::IDispatch> shortcuts)
        : application_(std::move(application)), shortcuts_(std::move(shortcuts)) {}

    std::vector<std::string> TargetEntryIDs() override {
        const std::optional<std::int32_t> count =
            Check(com::GetProperty(shortcuts_.get(), "Count"), "Shortcuts.Count").ToInt32();
        if (!count) throw EOleError("Shortcuts.Count is not a number");
        std::vector<std::string> ids;
        for (std::int32_t i = 1; i <= *count; ++i) {
            auto shortcut = Object(com::GetProperty(shortcuts_.get(), "Item", {com::Variant(i)}),
                                   "Shortcuts.Item");
            auto target = Object(com::GetProperty(shortcut.get(), "Target"), "Shortcut.Target");
            auto id = Check(com::GetProperty(target.get(), "EntryID"), "Target.EntryID").ToString();
            if (!id) throw EOleError("Target.EntryID is not text");
            ids.push_back(*id);
        }
        return ids;
    }

    std::unique_ptr<TOutlookBarShortcut> Add(std::string_view folderIdHex,
                                             std::string_view storeIdHex,
                                             std::string_view caption) override {
        auto session = Object(com::GetProperty(application_.get(), "Session"), "Session");
        auto folder = Object(com::CallMethod(session.get(), "GetFolderFromID",
                                             {com::Variant(folderIdHex), com::Variant(storeIdHex)}),
                             "GetFolderFromID");
        auto shortcut =
            Object(com::CallMethod(shortcuts_.get(), "Add",
                                   {com::Variant(folder), com::Variant(caption), com::Variant(0)}),
                   "Shortcuts.Add");
        return std::make_unique<TDispatchShortcut>(std::move(shortcut));
    }

private:
    com::Ptr<com::IDispatch> application_;
    com::Ptr<com::IDispatch> shortcuts_;
};

}  // namespace

TOutlookBarSource OutlookBarFromApplication(com::Ptr<com::IDispatch> application) {
    if (!application) return {};
    return [application]() -> std::unique_ptr<TOutlookBarShortcuts> {
        auto explorer =
            Object(com::GetProperty(application.get(), "ActiveExplorer"), "ActiveExplorer");
        auto panes = Object(com::GetProperty(explorer.get(), "Panes"), "Panes");
        auto bar = Object(com::GetProperty(panes.get(), "Item", {com::Variant("OutlookBar")}),
                          "Panes.Item");
        auto contents = Object(com::GetProperty(bar.get(), "Contents"), "Contents");
        auto groups = Object(com::GetProperty(contents.get(), "Groups"), "Groups");
        auto group =
            Object(com::GetProperty(groups.get(), "Item", {com::Variant("Outlook Shortcuts")}),
                   "Groups.Item");
        auto shortcuts = Object(com::GetProperty(group.get(), "Shortcuts"), "Shortcuts");
        return std::make_unique<TDispatchShortcuts>(application, std::move(shortcuts));
    };
}

}  // namespace fernlink
