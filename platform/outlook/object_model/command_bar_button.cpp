/*
 * Implements a command bar button. It keeps its script-settable properties, asks its owning bar
 * for its screen rect, and fires Click to sinks through a connection point. That point exists only
 * when the model context asks for button connection points; without it, the button also denies
 * IConnectionPointContainer, so scripts see no event support. The bar owns the button and clears
 * its back pointer when it lets the button go.
 */
#include "platform/outlook/object_model/command_bar_button.h"

#include <algorithm>

#include "platform/outlook/object_model/command_bar.h"
#include "platform/outlook/object_model/member_helpers.h"

namespace outlook {

CommandBarButton::CommandBarButton(ModelContextPtr context, CommandBar* bar, bool temporary)
    : context_(std::move(context)), bar_(bar), temporary_(temporary) {
    // Decided once, at construction.
    if (context_->buttonConnectionPoints) {
        events_ = com::MakeObject<com::ConnectionPoint>(DIID_CommandBarButtonEvents);
    }
    BuildMembers();
}

CommandBarButton::~CommandBarButton() = default;

HRESULT CommandBarButton::QueryInterface(const com::IID& riid, void** object) {
    // Answering E_NOINTERFACE keeps clients from getting a container that has no point to give.
    if (!events_ && riid == com::IConnectionPointContainer::iid) {
        if (object == nullptr) return com::E_POINTER;
        *object = nullptr;
        return com::E_NOINTERFACE;
    }
    return DispatchObject::QueryInterface(riid, object);
}

HRESULT CommandBarButton::FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) {
    if (point == nullptr) return com::E_POINTER;
    *point = nullptr;
    if (!events_ || iid != DIID_CommandBarButtonEvents) return com::CONNECT_E_NOCONNECTION;
    // The out pointer carries its own reference, as COM requires, and the caller releases it.
    events_->AddRef();
    *point = events_.get();
    return com::S_OK;
}

ScreenRect CommandBarButton::Rect() const {
    return bar_ ? bar_->ButtonRect(this) : ScreenRect{};
}

std::int32_t CommandBarButton::PreferredWidth() const {
    if (width_ > 0) return width_;
    // Seven pixels per caption character plus 8: "Send" gives 36, or 59 with an icon. Every other
    // style, including the default 0, is icon-sized at 23.
    const auto captionWidth = static_cast<std::int32_t>(7 * caption_.size() + 8);
    switch (style_) {
        case msoButtonCaption:
            return captionWidth;
        case msoButtonIconAndCaption:
            return 23 + captionWidth;
        default:
            return 23;
    }
}

bool CommandBarButton::Click() {
    // Returns false without firing when the button is disabled, hidden or made without connection
    // points.
    if (!enabled_ || !visible_ || !events_) return false;
    com::Ptr<CommandBarButton> self(this);  // a sink may drop the last other reference
    // The second parameter starts false, and its value after Fire, as the sinks left it, is
    // returned as the cancel-default result.
    com::Variant params[2] = {com::Variant(com::Ptr<com::IDispatch>(self)), com::Variant(false)};
    events_->Fire(DISPID_CommandBarButtonClick, params);
    return params[1].ToBool().value_or(false);
}

void CommandBarButton::BuildMembers() {
    using namespace members;
    members()
        .Property("Caption", Get(caption_), Set(caption_))
        .Property("ToolTipText", Get(toolTip_), Set(toolTip_))
        .Property("Tag", Get(tag_), Set(tag_))
        .Property("Style", Get(style_), Set(style_))
        .Property("BeginGroup", Get(beginGroup_), Set(beginGroup_))
        .Property("Enabled", Get(enabled_), Set(enabled_))
        .Property("Visible", Get(visible_), Set(visible_))
        .Property("Temporary", Get(temporary_))
        .Property("Type",
                  [](std::span<com::Variant>, com::Variant& out) {
                      out = msoControlButton;
                      return com::S_OK;
                  })
        .Property("Left",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = Rect().left;
                      return com::S_OK;
                  })
        .Property("Top",
                  [this](std::span<com::Variant>, com::Variant& out) {
                      out = Rect().top;
                      return com::S_OK;
                  })
        .Property(
            "Width",
            [this](std::span<com::Variant>, com::Variant& out) {
                // Width reads the laid-out rect, so it is 0 off a bar or while hidden, even after
                // a Width set. A set stores an explicit width that overrides the computed one.
                out = Rect().width;
                return com::S_OK;
            },
            Set(width_))
        .Property(
            "Height",
            [this](std::span<com::Variant>, com::Variant& out) {
                out = Rect().height;
                return com::S_OK;
            },
            Set(height_))
        .Method("PasteFace",
                [this](std::span<com::Variant>, com::Variant&) {
                    auto bitmap =
                        context_->clipboard ? context_->clipboard->Bitmap() : std::nullopt;
                    if (!bitmap) return com::DISP_E_EXCEPTION;  // nothing to paste
                    // Without a clipboard or a bitmap on it, the call fails and any earlier face
                    // stays in place.
                    face_ = std::move(*bitmap);
                    return com::S_OK;
                })
        .Method("Execute",
                [this](std::span<com::Variant>, com::Variant&) {
                    (void)Click();
                    return com::S_OK;
                })
        .Method("Delete", [this](std::span<com::Variant>, com::Variant&) {
            com::Ptr<CommandBarButton> self(this);  // the bar may hold the last reference
            // RemoveButton clears bar_, so a second Delete does nothing.
            if (bar_) bar_->RemoveButton(this);
            return com::S_OK;
        });
}

}  // namespace outlook
