#pragma once

#include <QFrame>
#include <QPointer>
#include <cstdint>
#include <functional>

#include "fernlink/resources/uTypeLibrary.h"
#include "platform/com/class_registry.h"
#include "platform/com/connection_point.h"
#include "platform/com/ole_control.h"

class QLabel;

namespace fernlink {

enum TxActiveFormBorderStyle { afbNone, afbSingle, afbSunken, afbRaised };
enum TxPrintScale { poNone, poProportional, poPrintToFit };
enum TxHelpType { htKeyword, htContext };

// An OLE colour: 0x00BBGGRR, or 0x800000nn for system colour nn.
using TOleColor = std::uint32_t;
inline constexpr TOleColor clBtnFace = 0x8000000F;

// The home page control's form: the product title over a button-face background. Its properties
// carry the form library's names; the ones that mean nothing to Qt (AutoScroll, AutoSize,
// PixelsPerInch, PrintScale, Scaled, DoubleBuffered and the help settings) are kept as set.
class TAXMailboxHomePageForm : public QFrame {
public:
    explicit TAXMailboxHomePageForm(QWidget* parent = nullptr);
    ~TAXMailboxHomePageForm() override;

    QLabel* lblTitle = nullptr;

    // Events, fired on the GUI thread. OnKeyPress may change the key; 0 swallows it.
    std::function<void()> OnActivate, OnClick, OnCreate, OnDblClick, OnDestroy, OnDeactivate,
        OnPaint;
    std::function<void(char16_t& key)> OnKeyPress;

    bool AutoScroll = false;
    bool AutoSize = false;
    // With KeyPreview the form sees the keys typed into its controls before they do.
    bool KeyPreview = false;
    std::int32_t PixelsPerInch = 96;
    TxPrintScale PrintScale = poProportional;
    bool Scaled = true;
    bool DoubleBuffered = false;
    std::string HelpFile;
    TxHelpType HelpType = htContext;
    std::string HelpKeyword;

    TxActiveFormBorderStyle AxBorderStyle() const { return borderStyle_; }
    void SetAxBorderStyle(TxActiveFormBorderStyle style);
    TOleColor Color() const { return color_; }
    // False for a value that is no colour.
    bool SetColor(TOleColor color);
    std::int16_t Cursor() const { return cursor_; }
    void SetCursor(std::int16_t cursor);
    // The control or one of its children has the focus.
    bool Active() const;

    // Fires OnCreate: called once the events are connected.
    void DoCreate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Fires OnKeyPress for `event`; true when the key was swallowed or replaced (a replacement is
    // sent to `target` in its place).
    bool PreviewKey(QWidget* target, QKeyEvent* event);
    static void Fire(const std::function<void()>& handler);

    TxActiveFormBorderStyle borderStyle_ = afbRaised;
    TOleColor color_ = clBtnFace;
    std::int16_t cursor_ = 0;
    bool pressed_ = false;
    bool resending_ = false;
    bool focusInside_ = false;
};

// The dual interface of the control; reached through IDispatch by name or DISPID.
class IAXMailboxHomePage : public com::IDispatch {
public:
    using Base = com::IDispatch;
    static constexpr com::IID iid = IID_IAXMailboxHomePage;
};

// The home page control: the form above as an in-place ActiveX control. Its properties are the
// form's, as the type library lists them; the form's events go to a connected
// IAXMailboxHomePageEvents sink. Lives on the GUI thread.
class TAXMailboxHomePage : public com::Object<IAXMailboxHomePage, com::IConnectionPointContainer,
                                              com::IOleObject, com::IOleInPlaceObject> {
public:
    // A new control as interface `riid`. E_UNEXPECTED without a QApplication, RPC_E_WRONG_THREAD
    // off its thread.
    [[nodiscard]] static com::HRESULT Create(const com::IID& riid, void** object);

    // The form; null once its window was destroyed with the container's.
    TAXMailboxHomePageForm* Form() const { return form_.data(); }

    // IDispatch
    com::HRESULT GetIDsOfNames(std::string_view name, com::DISPID* id) override;
    com::HRESULT Invoke(com::DISPID id, com::WORD flags, std::span<com::Variant> params,
                        com::Variant* result) override;
    // IConnectionPointContainer
    com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override;
    // IOleObject
    com::HRESULT DoVerb(std::int32_t verb, win::HWND parent, const win::RECT& position) override;
    com::HRESULT Close(std::uint32_t saveOption) override;
    com::HRESULT GetMiscStatus(std::uint32_t aspect, std::uint32_t* status) override;
    // IOleInPlaceObject
    com::HRESULT GetWindow(win::HWND* window) override;
    com::HRESULT InPlaceDeactivate() override;
    com::HRESULT SetObjectRects(const win::RECT& position, const win::RECT& clip) override;

private:
    friend com::Ptr<TAXMailboxHomePage> com::MakeObject<TAXMailboxHomePage>();
    TAXMailboxHomePage();
    ~TAXMailboxHomePage() override;

    com::HRESULT GetProperty(com::DISPID id, com::Variant& result);
    com::HRESULT PutProperty(com::DISPID id, const com::Variant& value);
    void FireEvent(com::DISPID id);

    QPointer<TAXMailboxHomePageForm> form_;
    com::Ptr<com::ConnectionPoint> events_;
    win::HWND window_ = nullptr;
};

// The class factory of CLSID_AXMailboxHomePage.
com::Ptr<com::IClassFactory> MakeAXMailboxHomePageFactory();

}  // namespace fernlink
