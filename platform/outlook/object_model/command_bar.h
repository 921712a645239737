#pragma once

#include <string>
#include <vector>

#include "platform/com/dispatch_members.h"
#include "platform/outlook/object_model/command_bar_button.h"

namespace outlook {

// A command bar of an explorer. Members: Name, Visible, Position, Temporary, Left, Top, Width,
// Height, Index, Controls (the bar's controls collection object), Delete().
class CommandBar : public com::DispatchObject<com::IDispatch> {
public:
    CommandBar(ModelContextPtr context, std::string name, std::int32_t position, bool temporary);
    ~CommandBar() override;

    const std::string& Name() const { return name_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    std::int32_t Position() const { return position_; }
    bool Temporary() const { return temporary_; }
    // The bar's top left corner on the screen; the host's window layer moves it.
    ScreenRect Rect() const;
    void MoveTo(std::int32_t left, std::int32_t top);

    const std::vector<com::Ptr<CommandBarButton>>& Buttons() const { return buttons_; }
    // A new button of type `type` (only msoControlButton, 1, is made) before the 1-based index
    // `before` (0: at the end). E_INVALIDARG for other types or an index out of range.
    [[nodiscard]] HRESULT AddButton(std::int32_t type, std::int32_t before, bool temporary,
                                    com::Ptr<CommandBarButton>& button);
    // The visible button called `caption` (ASCII case-insensitive); null when none.
    com::Ptr<CommandBarButton> FindButton(std::string_view caption) const;
    void RemoveButton(CommandBarButton* button);
    // Where `button` is laid out: left to right after the visible buttons before it.
    ScreenRect ButtonRect(const CommandBarButton* button) const;

private:
    ModelContextPtr context_;
    std::string name_;
    std::int32_t position_;
    bool temporary_;
    bool visible_ = true;
    std::int32_t left_ = 0;
    std::int32_t top_ = 0;
    std::vector<com::Ptr<CommandBarButton>> buttons_;
};

// The explorer's bars. Members: Count, Item(name or 1-based index), Add(Name, Position, MenuBar,
// Temporary).
class CommandBars : public com::DispatchObject<com::IDispatch> {
public:
    explicit CommandBars(ModelContextPtr context);
    ~CommandBars() override;

    const std::vector<com::Ptr<CommandBar>>& Bars() const { return bars_; }
    // Null when there is no bar of that name (ASCII case-insensitive).
    com::Ptr<CommandBar> Find(std::string_view name) const;
    // E_INVALIDARG when the name is empty or taken. Bars are stacked top to bottom.
    [[nodiscard]] HRESULT Add(std::string name, std::int32_t position, bool temporary,
                              com::Ptr<CommandBar>& bar);

private:
    ModelContextPtr context_;
    std::vector<com::Ptr<CommandBar>> bars_;
};

}  // namespace outlook
