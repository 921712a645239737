#include "platform/outlook/object_model/outlook_bar.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/outlook/object_model/member_helpers.h"

namespace outlook {
namespace {

bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// Item(name or 1-based index) over a list whose elements have a name.
template <class List, class NameOf>
HRESULT ItemOf(const List& list, NameOf nameOf, std::span<com::Variant> params, com::Variant& out) {
    if (params.empty()) return com::DISP_E_BADPARAMCOUNT;
    if (params[0].type() == com::VarType::String) {
        auto name = *params[0].ToString();
        for (const auto& element : list) {
            if (SameName(nameOf(element).first, name)) {
                out = nameOf(element).second;
                return com::S_OK;
            }
        }
        return com::E_INVALIDARG;
    }
    auto index = params[0].ToInt32();
    if (!index || *index < 1 || *index > static_cast<std::int32_t>(list.size())) {
        return com::E_INVALIDARG;
    }
    out = nameOf(list[static_cast<std::size_t>(*index - 1)]).second;
    return com::S_OK;
}

class OutlookBarGroup : public com::DispatchObject<com::IDispatch> {
public:
    OutlookBarGroup(std::string name, com::Ptr<OutlookBarShortcuts> shortcuts)
        : name_(std::move(name)), shortcuts_(std::move(shortcuts)) {
        members()
            .Property("Name", members::Get(name_))
            .Property("Shortcuts",
                      members::GetObject([this] { return com::Ptr<com::IDispatch>(shortcuts_); }));
    }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    com::Ptr<OutlookBarShortcuts> shortcuts_;
};

class OutlookBarGroups : public com::DispatchObject<com::IDispatch> {
public:
    explicit OutlookBarGroups(std::vector<com::Ptr<OutlookBarGroup>> groups)
        : groups_(std::move(groups)) {
        members()
            .Property("Count",
                      [this](std::span<com::Variant>, com::Variant& out) {
                          out = static_cast<std::int32_t>(groups_.size());
                          return com::S_OK;
                      })
            .Property("Item", [this](std::span<com::Variant> params, com::Variant& out) {
                return ItemOf(
                    groups_,
                    [](const com::Ptr<OutlookBarGroup>& g) {
                        return std::pair{g->Name(), com::Ptr<com::IDispatch>(g)};
                    },
                    params, out);
            });
    }

private:
    std::vector<com::Ptr<OutlookBarGroup>> groups_;
};

class OutlookBarStorage : public com::DispatchObject<com::IDispatch> {
public:
    explicit OutlookBarStorage(com::Ptr<OutlookBarGroups> groups) : groups_(std::move(groups)) {
        members().Property(
            "Groups", members::GetObject([this] { return com::Ptr<com::IDispatch>(groups_); }));
    }

private:
    com::Ptr<OutlookBarGroups> groups_;
};

}  // namespace

OutlookBarShortcut::OutlookBarShortcut(std::string name, com::Ptr<com::IDispatch> target)
    : name_(std::move(name)), target_(std::move(target)) {
    members()
        .Property("Name", members::Get(name_), members::Set(name_))
        .Property("Target",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = target_;
                      return com::S_OK;
                  })
        .Method("SetIcon", [this](std::span<com::Variant> params, com::Variant&) {
            auto path = com::StringParam(params, 0);
            if (!path) return com::DISP_E_PARAMNOTOPTIONAL;
            return SetIcon(*path) ? com::S_OK : com::DISP_E_EXCEPTION;
        });
}

bool OutlookBarShortcut::SetIcon(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    icon_ = std::move(bytes);
    return true;
}

OutlookBarShortcuts::OutlookBarShortcuts() {
    members()
        .Property("Count",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = static_cast<std::int32_t>(items_.size());
                      return com::S_OK;
                  })
        .Property("Item",
                  [this](std::span<com::Variant> params, com::Variant& out) {
                      return ItemOf(
                          items_,
                          [](const com::Ptr<OutlookBarShortcut>& s) {
                              return std::pair{s->Name(), com::Ptr<com::IDispatch>(s)};
                          },
                          params, out);
                  })
        .Method("Add",
                [this](std::span<com::Variant> params, com::Variant& out) {
                    if (params.empty()) return com::DISP_E_BADPARAMCOUNT;
                    auto target = params[0].ToDispatch();
                    if (!target || !*target) return com::DISP_E_TYPEMISMATCH;
                    auto name = com::StringParam(params, 1);
                    if (!name) return com::DISP_E_PARAMNOTOPTIONAL;
                    auto index = com::Int32Param(params, 2).value_or(0);
                    out = com::Ptr<com::IDispatch>(Add(*target, *name, index));
                    return com::S_OK;
                })
        .Method("Remove", [this](std::span<com::Variant> params, com::Variant&) {
            auto index = com::Int32Param(params, 0);
            if (!index || *index < 1 || *index > static_cast<std::int32_t>(items_.size())) {
                return com::E_INVALIDARG;
            }
            items_.erase(items_.begin() + (*index - 1));
            return com::S_OK;
        });
}

com::Ptr<OutlookBarShortcut> OutlookBarShortcuts::Add(com::Ptr<com::IDispatch> target,
                                                      std::string name, std::int32_t index) {
    auto shortcut = com::MakeObject<OutlookBarShortcut>(std::move(name), std::move(target));
    if (index >= 1 && index <= static_cast<std::int32_t>(items_.size())) {
        items_.insert(items_.begin() + (index - 1), shortcut);
    } else {
        items_.push_back(shortcut);
    }
    return shortcut;
}

OutlookBarPane::OutlookBarPane() {
    std::vector<com::Ptr<OutlookBarGroup>> groups;
    for (const char* name : {"Outlook Shortcuts", "My Shortcuts", "Other Shortcuts"}) {
        auto shortcuts = com::MakeObject<OutlookBarShortcuts>();
        groups_.push_back(Group{name, shortcuts});
        groups.push_back(com::MakeObject<OutlookBarGroup>(name, shortcuts));
    }
    contents_ =
        com::MakeObject<OutlookBarStorage>(com::MakeObject<OutlookBarGroups>(std::move(groups)));
    members()
        .Property("Name", members::Get(name_))
        .Property("Visible", members::Get(visible_), members::Set(visible_))
        .Property("Contents", members::GetObject([this] { return contents_; }));
}

com::Ptr<OutlookBarShortcuts> OutlookBarPane::GroupShortcuts(std::string_view name) const {
    for (const auto& group : groups_) {
        if (SameName(group.name, name)) return group.shortcuts;
    }
    return {};
}

Panes::Panes(com::Ptr<OutlookBarPane> outlookBar) : outlookBar_(std::move(outlookBar)) {
    members()
        .Property("Count",
                  [](std::span<com::Variant>, com::Variant& out) {
                      out = 1;
                      return com::S_OK;
                  })
        .Property("Item", [this](std::span<com::Variant> params, com::Variant& out) {
            std::vector<com::Ptr<OutlookBarPane>> panes{outlookBar_};
            return ItemOf(
                panes,
                [](const com::Ptr<OutlookBarPane>& p) {
                    return std::pair{std::string("OutlookBar"), com::Ptr<com::IDispatch>(p)};
                },
                params, out);
        });
}

}  // namespace outlook
