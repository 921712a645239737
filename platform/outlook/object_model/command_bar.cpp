/*
 * Models the explorer's command bars and their buttons for scripts. CommandBars owns the bars in
 * order and places each new bar one bar height below the last. Each CommandBar owns its buttons,
 * lays them out left to right and answers layout queries about them. CommandBarControls is a thin
 * dispatch view, made fresh on each Controls read, that forwards to its bar. Names and captions
 * are matched ASCII case-insensitively through SameName.
 */
#include "platform/outlook/object_model/command_bar.h"

#include <algorithm>

#include "platform/outlook/object_model/member_helpers.h"

namespace outlook {
namespace {

// The four-iterator std::equal makes strings of different length never match. Only A to Z are
// folded, so "Menu Bar" equals "MENU BAR".
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// Height of each bar in pixels, and also the vertical step between stacked bars.
constexpr std::int32_t kBarHeight = 26;

// The Controls collection of one bar: Count, Item(1-based index or caption), Add(Type, Id,
// Parameter, Before, Temporary).
class CommandBarControls : public com::DispatchObject<com::IDispatch> {
public:
    // The view holds a reference to the bar, so the bar lives as long as a script keeps the view.
    explicit CommandBarControls(com::Ptr<CommandBar> bar) : bar_(std::move(bar)) {
        members()
            .Property("Count",
                      [this](std::span<com::Variant>, com::Variant& out) {
                          out = static_cast<std::int32_t>(bar_->Buttons().size());
                          return com::S_OK;
                      })
            .Property(
                "Item",
                [this](std::span<com::Variant> params, com::Variant& out) {
                    if (params.empty()) return com::DISP_E_BADPARAMCOUNT;
                    com::Ptr<CommandBarButton> found;
                    // A string looks up a visible button by caption. A number indexes all buttons
                    // from 1, hidden ones included, so index 0 or Count+1 fails with E_INVALIDARG.
                    if (params[0].type() == com::VarType::String) {
                        found = bar_->FindButton(*params[0].ToString());
                    } else if (auto index = params[0].ToInt32()) {
                        const auto& buttons = bar_->Buttons();
                        if (*index >= 1 && *index <= static_cast<std::int32_t>(buttons.size())) {
                            found = buttons[static_cast<std::size_t>(*index - 1)];
                        }
                    }
                    if (!found) return com::E_INVALIDARG;
                    out = com::Ptr<com::IDispatch>(found);
                    return com::S_OK;
                })
            .Method("Add", [this](std::span<com::Variant> params, com::Variant& out) {
                // Parameters 1 and 2 (Id and Parameter) are not read; only type, position and
                // temporary reach AddButton.
                std::int32_t type = com::Int32Param(params, 0).value_or(msoControlButton);
                std::int32_t before = com::Int32Param(params, 3).value_or(0);
                bool temporary = com::BoolParam(params, 4).value_or(false);
                com::Ptr<CommandBarButton> button;
                HRESULT hr = bar_->AddButton(type, before, temporary, button);
                if (com::Failed(hr)) return hr;
                out = com::Ptr<com::IDispatch>(button);
                return com::S_OK;
            });
    }

private:
    com::Ptr<CommandBar> bar_;
};

}  // namespace

CommandBar::CommandBar(ModelContextPtr context, std::string name, std::int32_t position,
                       bool temporary)
    : context_(std::move(context)),
      name_(std::move(name)),
      position_(position),
      temporary_(temporary) {
    using namespace members;
    members()
        .Property("Name", Get(name_), Set(name_))
        .Property("Visible", Get(visible_), Set(visible_))
        .Property("Position", Get(position_), Set(position_))
        .Property("Temporary", Get(temporary_))
        .Property("Left", Get(left_))
        .Property("Top", Get(top_))
        .Property("Width",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = Rect().width;
                      return com::S_OK;
                  })
        .Property("Height",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = Rect().height;
                      return com::S_OK;
                  })
        .Property("Controls", GetObject([this] {
                      return com::Ptr<com::IDispatch>(
                          com::MakeObject<CommandBarControls>(com::Ptr<CommandBar>(this)));
                  }));
}

CommandBar::~CommandBar() {
    // Clears each button's back pointer, so buttons still held by scripts no longer reach this bar
    // and their Rect becomes all zero.
    for (const auto& button : buttons_)
        button->Detach();
}

ScreenRect CommandBar::Rect() const {
    std::int32_t width = 0;
    for (const auto& button : buttons_) {
        if (button->Visible()) width += button->PreferredWidth();
    }
    // Two pixels of padding on each side: with visible buttons 23 and 36 wide, the bar is 63 wide.
    // Hidden buttons add nothing.
    return ScreenRect{left_, top_, width + 4, kBarHeight};
}

void CommandBar::MoveTo(std::int32_t left, std::int32_t top) {
    left_ = left;
    top_ = top;
}

HRESULT CommandBar::AddButton(std::int32_t type, std::int32_t before, bool temporary,
                              com::Ptr<CommandBarButton>& button) {
    button = nullptr;
    if (type != msoControlButton) return com::E_INVALIDARG;
    // The valid range is 0 to size+1. With 3 buttons, before 1 puts the new one first, and before
    // 4 or 0 appends it.
    if (before < 0 || before > static_cast<std::int32_t>(buttons_.size()) + 1) {
        return com::E_INVALIDARG;
    }
    // The button gets a raw back pointer to this bar, which the destructor and RemoveButton clear.
    button = com::MakeObject<CommandBarButton>(context_, this, temporary);
    // A before of size+1 yields begin()+size, which is end().
    auto at = before == 0 ? buttons_.end() : buttons_.begin() + (before - 1);
    buttons_.insert(at, button);
    return com::S_OK;
}

com::Ptr<CommandBarButton> CommandBar::FindButton(std::string_view caption) const {
    for (const auto& button : buttons_) {
        // Hidden buttons are skipped, so a hidden button cannot be found by its caption.
        if (button->Visible() && SameName(button->Caption(), caption)) return button;
    }
    return {};
}

void CommandBar::RemoveButton(CommandBarButton* button) {
    auto it = std::find_if(buttons_.begin(), buttons_.end(),
                           [button](const auto& b) { return b.get() == button; });
    // A pointer to a button that is not on this bar is ignored.
    if (it == buttons_.end()) return;
    (*it)->Detach();
    buttons_.erase(it);
}

ScreenRect CommandBar::ButtonRect(const CommandBarButton* button) const {
    // Buttons start 2 pixels in from the bar's corner; at bar left 0, the second visible button
    // after one 23 wide starts at 25.
    std::int32_t left = left_ + 2;
    for (const auto& b : buttons_) {
        if (b.get() == button) {
            // A hidden button keeps its place in the run but has zero size.
            if (!b->Visible()) return ScreenRect{left, top_ + 2, 0, 0};
            return ScreenRect{left, top_ + 2, b->PreferredWidth(), b->Height()};
        }
        if (b->Visible()) left += b->PreferredWidth();
    }
    // A button that is not on this bar gets an all-zero rect.
    return ScreenRect{};
}

CommandBars::CommandBars(ModelContextPtr context) : context_(std::move(context)) {
    members()
        .Property("Count",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = static_cast<std::int32_t>(bars_.size());
                      return com::S_OK;
                  })
        .Property("Item",
                  [this](std::span<com::Variant> params, com::Variant& out) {
                      if (params.empty()) return com::DISP_E_BADPARAMCOUNT;
                      com::Ptr<CommandBar> found;
                      if (params[0].type() == com::VarType::String) {
                          found = Find(*params[0].ToString());
                      } else if (auto index = params[0].ToInt32()) {
                          if (*index >= 1 && *index <= static_cast<std::int32_t>(bars_.size())) {
                              found = bars_[static_cast<std::size_t>(*index - 1)];
                          }
                      }
                      if (!found) return com::E_INVALIDARG;
                      out = com::Ptr<com::IDispatch>(found);
                      return com::S_OK;
                  })
        .Method("Add", [this](std::span<com::Variant> params, com::Variant& out) {
            auto name =
                com::StringParam(params, 0).value_or("Custom " + std::to_string(bars_.size() + 1));
            // Parameter 2 (MenuBar) is not read.
            std::int32_t position = com::Int32Param(params, 1).value_or(msoBarTop);
            bool temporary = com::BoolParam(params, 3).value_or(false);
            com::Ptr<CommandBar> bar;
            HRESULT hr = Add(std::move(name), position, temporary, bar);
            if (com::Failed(hr)) return hr;
            out = com::Ptr<com::IDispatch>(bar);
            return com::S_OK;
        });
    com::Ptr<CommandBar> bar;
    (void)Add("Menu Bar", msoBarTop, false, bar);
    (void)Add("Standard", msoBarTop, false, bar);
}

CommandBars::~CommandBars() = default;

com::Ptr<CommandBar> CommandBars::Find(std::string_view name) const {
    for (const auto& bar : bars_) {
        if (SameName(bar->Name(), name)) return bar;
    }
    return {};
}

HRESULT CommandBars::Add(std::string name, std::int32_t position, bool temporary,
                         com::Ptr<CommandBar>& bar) {
    bar = nullptr;
    // Find compares case-insensitively, so "standard" is refused while "Standard" exists.
    if (name.empty() || Find(name)) return com::E_INVALIDARG;
    bar = com::MakeObject<CommandBar>(context_, std::move(name), position, temporary);
    // The top is the bar's index times the bar height, so the third bar sits at 52.
    bar->MoveTo(0, static_cast<std::int32_t>(bars_.size()) * kBarHeight);
    bars_.push_back(bar);
    return com::S_OK;
}

}  // namespace outlook
