#pragma once

#include <optional>
#include <string>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch_members.h"
#include "platform/outlook/object_model/interfaces.h"
#include "platform/outlook/object_model/model_context.h"

namespace outlook {

class CommandBar;

struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// A button on a command bar. Members by name: Caption, ToolTipText, Tag, Style, BeginGroup,
// Enabled, Visible, Temporary (read/write); Type, Top, Left (read-only, screen coordinates laid
// out by the bar); Width, Height (read/write); PasteFace() takes the clipboard's bitmap; Delete()
// removes the button from its bar. Events: Click (DISPID 1, parameters button and cancel-default)
// through the connection point of _CommandBarButtonEvents, unless the button was made without
// connection points.
class CommandBarButton
    : public com::DispatchObject<_CommandBarButton, com::IConnectionPointContainer> {
public:
    CommandBarButton(ModelContextPtr context, CommandBar* bar, bool temporary);
    ~CommandBarButton() override;

    HRESULT QueryInterface(const com::IID& riid, void** object) override;
    HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override;

    // The C++ face, for the host and a GUI.
    const std::string& Caption() const { return caption_; }
    const std::string& ToolTipText() const { return toolTip_; }
    const std::string& Tag() const { return tag_; }
    std::int32_t Style() const { return style_; }
    bool BeginGroup() const { return beginGroup_; }
    bool Enabled() const { return enabled_; }
    bool Visible() const { return visible_; }
    bool Temporary() const { return temporary_; }
    bool OffersEvents() const { return events_ != nullptr; }
    // The picture pasted last; nullopt before the first PasteFace.
    const std::optional<win::Bitmap>& Face() const { return face_; }
    // Where the button is on the screen; all zero once it has left its bar.
    ScreenRect Rect() const;
    std::int32_t PreferredWidth() const;
    std::int32_t Height() const { return height_; }

    // A user's click: fires Click to the connected sinks with the cancel-default flag false and
    // returns the flag as the sinks left it. A disabled or hidden button does nothing (false).
    bool Click();

    // Called by the bar when the button leaves it.
    void Detach() { bar_ = nullptr; }

private:
    void BuildMembers();

    ModelContextPtr context_;
    CommandBar* bar_;  // the bar owns its buttons and clears this when it lets one go
    com::Ptr<com::ConnectionPoint> events_;
    std::string caption_;
    std::string toolTip_;
    std::string tag_;
    std::int32_t style_ = 0;  // msoButtonAutomatic
    bool beginGroup_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    bool temporary_ = false;
    std::int32_t width_ = 0;  // 0: sized from the caption and style
    std::int32_t height_ = 22;
    std::optional<win::Bitmap> face_;
};

}  // namespace outlook
