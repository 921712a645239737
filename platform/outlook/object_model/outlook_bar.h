#pragma once

#include <string>
#include <vector>

#include "platform/com/dispatch_members.h"
#include "platform/outlook/object_model/model_context.h"

namespace outlook {

// One shortcut of an Outlook bar group. Members: Name, Target (the folder object it was made
// for), SetIcon(path) (the icon file is read at once: callers delete it right after).
class OutlookBarShortcut : public com::DispatchObject<com::IDispatch> {
public:
    OutlookBarShortcut(std::string name, com::Ptr<com::IDispatch> target);

    const std::string& Name() const { return name_; }
    const com::Ptr<com::IDispatch>& Target() const { return target_; }
    const std::optional<std::string>& Icon() const { return icon_; }
    // False (and no change) when the file cannot be read.
    bool SetIcon(const std::string& path);
    // Puts back an icon kept from an earlier run (the bytes SetIcon read then).
    void RestoreIcon(std::string bytes) { icon_ = std::move(bytes); }

private:
    std::string name_;
    com::Ptr<com::IDispatch> target_;
    std::optional<std::string> icon_;
};

// The shortcuts of one group. Members: Count, Item(1-based index or name), Add(Target, Name,
// Index), Remove(index).
class OutlookBarShortcuts : public com::DispatchObject<com::IDispatch> {
public:
    OutlookBarShortcuts();

    const std::vector<com::Ptr<OutlookBarShortcut>>& Items() const { return items_; }
    // Inserts at the 1-based `index`; 0 or past the end appends.
    com::Ptr<OutlookBarShortcut> Add(com::Ptr<com::IDispatch> target, std::string name,
                                     std::int32_t index);

private:
    std::vector<com::Ptr<OutlookBarShortcut>> items_;
};

// The Outlook bar pane ("OutlookBar"). Members: Name, Visible, Contents (the storage object,
// whose member Groups is the group collection: Count, Item(name or index), each group having
// Name and Shortcuts). Groups: "Outlook Shortcuts", "My Shortcuts", "Other Shortcuts".
class OutlookBarPane : public com::DispatchObject<com::IDispatch> {
public:
    OutlookBarPane();

    // The shortcuts of group `name` (ASCII case-insensitive); null when there is no such group.
    com::Ptr<OutlookBarShortcuts> GroupShortcuts(std::string_view name) const;

private:
    com::Ptr<com::IDispatch> contents_;
    struct Group {
        std::string name;
        com::Ptr<OutlookBarShortcuts> shortcuts;
    };
    std::vector<Group> groups_;
    bool visible_ = true;
    std::string name_ = "OutlookBar";
};

// The explorer's panes. Members: Count, Item("OutlookBar" or 1).
class Panes : public com::DispatchObject<com::IDispatch> {
public:
    explicit Panes(com::Ptr<OutlookBarPane> outlookBar);

private:
    com::Ptr<OutlookBarPane> outlookBar_;
};

}  // namespace outlook
