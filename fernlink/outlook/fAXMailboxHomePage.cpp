/*
 * Hosts a Qt frame as an in-place ActiveX control. The form turns Qt focus, key, mouse and paint
 * events into std::function callbacks, and the control's constructor wires each callback to fire a
 * DISPID on the sinks connected to its connection point. Automation finds properties by name in
 * the type library's description of the interface, case-insensitively. Invoke checks the
 * property's access there before GetProperty and PutProperty dispatch on the DISPID to the form.
 * The factory creates controls only on the QApplication's thread, and DoVerb reparents the form
 * into the container's window and attaches it.
 */
#include "fernlink/outlook/fAXMailboxHomePage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/com/dispatch_members.h"
#include "platform/com/late_bound.h"
#include "platform/com/server_registration.h"
#include "platform/win/gui/window_bridge.h"

namespace fernlink {
namespace {

// Returned by Create when it is called off the QApplication's thread.
constexpr com::HRESULT RPC_E_WRONG_THREAD = com::Code(0x8001010Eu);

// System colours an OLE colour may name, as the palette roles that show them.
std::optional<QColor> SystemColor(const QPalette& palette, std::uint32_t index) {
    // Any index not listed gives nullopt, which makes SetColor refuse the colour.
    switch (index) {
        case 5:  // COLOR_WINDOW
            return palette.color(QPalette::Base);
        case 8:  // COLOR_WINDOWTEXT
            return palette.color(QPalette::Text);
        case 13:  // COLOR_HIGHLIGHT
            return palette.color(QPalette::Highlight);
        case 14:  // COLOR_HIGHLIGHTTEXT
            return palette.color(QPalette::HighlightedText);
        case 15:  // COLOR_BTNFACE
            return palette.color(QPalette::Button);
        case 16:  // COLOR_BTNSHADOW
            return palette.color(QPalette::Dark);
        case 18:  // COLOR_BTNTEXT
            return palette.color(QPalette::ButtonText);
        case 20:  // COLOR_BTNHIGHLIGHT
            return palette.color(QPalette::Light);
        default:
            return std::nullopt;
    }
}

// The form library's cursor numbers and the Qt cursors that look like them.
std::optional<Qt::CursorShape> CursorShape(std::int16_t cursor) {
    // Any number not listed gives nullopt, and SetCursor then unsets the cursor.
    switch (cursor) {
        case -2:
            return Qt::ArrowCursor;
        case -3:
            return Qt::CrossCursor;
        case -4:
            return Qt::IBeamCursor;
        case -6:
            return Qt::SizeBDiagCursor;
        case -7:
            return Qt::SizeVerCursor;
        case -8:
            return Qt::SizeFDiagCursor;
        case -9:
            return Qt::SizeHorCursor;
        case -10:
            return Qt::UpArrowCursor;
        case -11:
            return Qt::WaitCursor;
        case -18:
            return Qt::ForbiddenCursor;
        case -21:
            return Qt::PointingHandCursor;
        case -22:
            return Qt::SizeAllCursor;
        default:
            return std::nullopt;
    }
}

bool Inside(const QWidget* form, const QWidget* widget) {
    // True for the form itself or any descendant; a null widget, as when nothing has the focus,
    // counts as outside.
    return widget != nullptr && (widget == form || form->isAncestorOf(widget));
}

// The font of the form, as the standard font object of automation shows it: changes go to the
// form at once.
class TFontDispatch : public com::DispatchObject<com::IDispatch> {
public:
    // Each automation property is a reader and a writer on a QFont. The form is held by QPointer,
    // so this object may outlive the form, after which every access gives E_FAIL.
    explicit TFontDispatch(QPointer<QWidget> form) : form_(std::move(form)) {
        Member(
            "Name", [](const QFont& f) { return com::Variant(f.family().toStdString()); },
            [](QFont& f, const com::Variant& v) {
                auto text = v.ToString();
                // A value that is not text, or is empty, is refused, and Member turns that into
                // E_INVALIDARG.
                if (!text || text->empty()) return false;
                f.setFamily(QString::fromStdString(*text));
                return true;
            });
        Member(
            "Size", [](const QFont& f) { return com::Variant(f.pointSizeF()); },
            [](QFont& f, const com::Variant& v) {
                auto size = v.ToDouble();
                // Only sizes in (0, 1638] are taken; for example 0 or 2000 leave the font as it
                // was and give E_INVALIDARG.
                if (!size || *size <= 0 || *size > 1638) return false;
                f.setPointSizeF(*size);
                return true;
            });
        Flag("Bold", &QFont::bold, &QFont::setBold);
        Flag("Italic", &QFont::italic, &QFont::setItalic);
        Flag("Underline", &QFont::underline, &QFont::setUnderline);
        Flag("Strikethrough", &QFont::strikeOut, &QFont::setStrikeOut);
    }

private:
    using Reader = std::function<com::Variant(const QFont&)>;
    using Writer = std::function<bool(QFont&, const com::Variant&)>;

    // Every read sees the form's current font; a write copies it, changes one attribute and sets
    // it back, so the other attributes stay as they were.
    void Member(std::string name, Reader read, Writer write) {
        members().Property(
            std::move(name),
            [this, read](std::span<com::Variant>, com::Variant& out) {
                if (!form_) return com::E_FAIL;
                out = read(form_->font());
                return com::S_OK;
            },
            [this, write](std::span<com::Variant>, const com::Variant& value) {
                if (!form_) return com::E_FAIL;
                QFont font = form_->font();
                if (!write(font, value)) return com::E_INVALIDARG;
                form_->setFont(font);
                return com::S_OK;
            });
    }
    // Adapts a QFont bool getter and setter to Member; a value that does not convert to bool is
    // refused.
    void Flag(std::string name, bool (QFont::*get)() const, void (QFont::*set)(bool)) {
        Member(
            std::move(name), [get](const QFont& f) { return com::Variant((f.*get)()); },
            [set](QFont& f, const com::Variant& v) {
                auto flag = v.ToBool();
                if (!flag) return false;
                (f.*set)(*flag);
                return true;
            });
    }

    QPointer<QWidget> form_;
};

class TAXMailboxHomePageFactory : public com::Object<com::IClassFactory> {
public:
    com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID& riid,
                                void** object) override {
        // The out-pointer is cleared before any check, so it is null on every failure.
        if (object == nullptr) return com::E_POINTER;
        *object = nullptr;
        // Aggregation is refused.
        if (outer != nullptr) return com::CLASS_E_NOAGGREGATION;
        return TAXMailboxHomePage::Create(riid, object);
    }
    // The lock request is accepted without counting anything.
    com::HRESULT LockServer(bool) override { return com::S_OK; }
};

}  // namespace

// ----- the form -----

TAXMailboxHomePageForm::TAXMailboxHomePageForm(QWidget* parent) : QFrame(parent) {
    setObjectName("AXMailboxHomePage");
    setWindowTitle("AXMailboxHomePage");
    // The form's default size until a container positions it.
    resize(417, 359);
    QFont font("MS Sans Serif");
    font.setPointSize(8);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    // Set through SetColor so color_ and the palette agree from the start; the low bits 0x0F
    // select the button face role in SystemColor.
    SetColor(clBtnFace);
    SetAxBorderStyle(afbRaised);

    lblTitle = new QLabel("Lumora Connector", this);
    lblTitle->setObjectName("lblTitle");
    QFont title("MS Sans Serif");
    title.setPixelSize(32);  // 24 points at 96 pixels per inch
    title.setBold(true);
    lblTitle->setFont(title);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setFixedHeight(37);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lblTitle);
    // The stretch keeps the fixed-height title at the top.
    layout->addStretch(1);

    // Keys typed into the form's controls pass the form first when KeyPreview is set, and the
    // focus tells when the control becomes active.
    qApp->installEventFilter(this);
    // focusChanged fires for every focus move in the application; only a move across the form's
    // edge fires OnActivate or OnDeactivate, and focusInside_ remembers which side the focus was
    // on.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inside = Inside(this, now);
        if (inside == focusInside_) return;
        focusInside_ = inside;
        Fire(inside ? OnActivate : OnDeactivate);
    });
}

TAXMailboxHomePageForm::~TAXMailboxHomePageForm() {
    // Runs in the form's own destructor, while its QFrame part still exists.
    Fire(OnDestroy);
}

void TAXMailboxHomePageForm::Fire(const std::function<void()>& handler) {
    // An event with no handler does nothing.
    if (handler) handler();
}

void TAXMailboxHomePageForm::DoCreate() {
    // Kept out of the constructor because the control assigns the callbacks only after the form is
    // built.
    Fire(OnCreate);
}

void TAXMailboxHomePageForm::SetAxBorderStyle(TxActiveFormBorderStyle style) {
    // Stored before the frame changes so AxBorderStyle reads back what was set.
    borderStyle_ = style;
    switch (style) {
        case afbNone:
            setFrameStyle(QFrame::NoFrame);
            break;
        case afbSingle:
            setFrameStyle(QFrame::Box | QFrame::Plain);
            break;
        case afbSunken:
            setFrameStyle(QFrame::Panel | QFrame::Sunken);
            break;
        case afbRaised:
            setFrameStyle(QFrame::Panel | QFrame::Raised);
            break;
    }
    // Every drawn style has line width 2; no frame has 0.
    setLineWidth(style == afbNone ? 0 : 2);
}

bool TAXMailboxHomePageForm::SetColor(TOleColor color) {
    std::optional<QColor> shown;
    // Top byte 0x80 selects a system colour by the low 24 bits; top byte 0 is RGB as 0x00BBGGRR,
    // red in the low byte, so 0x000000FF is pure red. Any other top byte is refused.
    if ((color & 0xFF000000u) == 0x80000000u) {
        shown = SystemColor(QApplication::palette(), color & 0x00FFFFFFu);
    } else if ((color & 0xFF000000u) == 0) {
        shown = QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                       static_cast<int>((color >> 16) & 0xFF));
    }
    // A refused value leaves color_ and the palette as they were.
    if (!shown) return false;
    color_ = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, *shown);
    setPalette(palette);
    // Without auto fill the palette's Window colour would not be painted behind a child widget.
    setAutoFillBackground(true);
    return true;
}

void TAXMailboxHomePageForm::SetCursor(std::int16_t cursor) {
    // Stored as given, so Cursor reads it back even when Qt has no matching shape.
    cursor_ = cursor;
    if (auto shape = CursorShape(cursor)) {
        setCursor(*shape);
    } else {
        unsetCursor();  // crDefault and the cursors Qt has no picture for
    }
}

bool TAXMailboxHomePageForm::Active() const {
    // Asks for the application's focus widget now, not the last focus event.
    return Inside(this, QApplication::focusWidget());
}

bool TAXMailboxHomePageForm::PreviewKey(QWidget* target, QKeyEvent* event) {
    const QString text = event->text();
    // Keys without text, such as arrows or modifiers, and a missing handler let the event go on as
    // typed.
    if (text.isEmpty() || !OnKeyPress) return false;
    char16_t key = text.at(0).unicode();
    const char16_t typed = key;
    // The handler may change key in place.
    OnKeyPress(key);
    // An unchanged key gives false, so the original event is delivered as usual.
    if (key == typed) return false;
    // Zero swallows the key; any other value goes to target as a new KeyPress with the same
    // modifiers and only that text, and the original is consumed. For example a handler turning
    // 'a' into 'A' makes the target get 'A'.
    if (key != 0) {
        QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers(), QString(QChar(key)));
        // resending_ keeps the filter and keyPressEvent from previewing the replacement, which
        // would fire OnKeyPress a second time.
        resending_ = true;
        QApplication::sendEvent(target, &replaced);
        resending_ = false;
    }
    return true;
}

bool TAXMailboxHomePageForm::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees every key press in the application; only those outside a resend and with
    // KeyPreview on are looked at.
    if (event->type() != QEvent::KeyPress || resending_ || !KeyPreview) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // The form's own keys are left to keyPressEvent, and widgets outside the form are not touched.
    if (widget == nullptr || widget == this || !isAncestorOf(widget)) return false;
    return PreviewKey(widget, static_cast<QKeyEvent*>(event));
}

void TAXMailboxHomePageForm::keyPressEvent(QKeyEvent* event) {
    // Keys sent to the form itself go to OnKeyPress whether KeyPreview is set or not.
    if (!resending_ && PreviewKey(this, event)) return;
    QFrame::keyPressEvent(event);
}

void TAXMailboxHomePageForm::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms a click; any other button disarms it.
    pressed_ = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void TAXMailboxHomePageForm::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release inside the form's rect; pressing and then
    // dragging out before release gives no OnClick.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QFrame::mouseReleaseEvent(event);
    // OnClick fires after the base class has handled the release.
    if (click) Fire(OnClick);
}

void TAXMailboxHomePageForm::mouseDoubleClickEvent(QMouseEvent* event) {
    QFrame::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) Fire(OnDblClick);
}

void TAXMailboxHomePageForm::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // OnPaint follows the frame's own painting.
    Fire(OnPaint);
}

// ----- the control -----

com::HRESULT TAXMailboxHomePage::Create(const com::IID& riid, void** object) {
    if (object == nullptr) return com::E_POINTER;
    *object = nullptr;
    // A QCoreApplication without widgets cannot host the form.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return com::E_UNEXPECTED;
    }
    // Qt widgets are created only on the GUI thread.
    if (QThread::currentThread() != qApp->thread()) return RPC_E_WRONG_THREAD;
    // Exceptions from construction become E_FAIL instead of crossing the COM boundary.
    try {
        auto control = com::MakeObject<TAXMailboxHomePage>();
        return control->QueryInterface(riid, object);
    } catch (...) {
        return com::E_FAIL;
    }
}

// The form starts without a parent; DoVerb later reparents it into the container's window.
TAXMailboxHomePage::TAXMailboxHomePage()
    : form_(new TAXMailboxHomePageForm),  // the control deletes it, or its container does
      events_(com::MakeObject<com::ConnectionPoint>(DIID_IAXMailboxHomePageEvents)) {
    // forward builds, for one DISPID, a callback that fires that event with no arguments.
    auto forward = [this](com::DISPID id) { return [this, id] { FireEvent(id); }; };
    form_->OnActivate = forward(DISPID_OnActivate);
    form_->OnClick = forward(DISPID_OnClick);
    form_->OnCreate = forward(DISPID_OnCreate);
    form_->OnDblClick = forward(DISPID_OnDblClick);
    form_->OnDeactivate = forward(DISPID_OnDeactivate);
    form_->OnDestroy = forward(DISPID_OnDestroy);
    form_->OnPaint = forward(DISPID_OnPaint);
    form_->OnKeyPress = [this](char16_t& key) {
        // Without sinks the key stays as typed and nothing is fired.
        if (events_->SinkCount() == 0) return;
        com::Variant param(static_cast<std::int32_t>(key));
        events_->Fire(DISPID_OnKeyPress, std::span<com::Variant>(&param, 1));
        // The sink's answer is a 16-bit character code; anything else leaves the key as it was.
        if (auto changed = param.ToInt32(); changed && *changed >= -32768 && *changed <= 65535) {
            // Negative answers wrap to 16 bits: a sink returning -1 gives 0xFFFF, while 70000 is
            // ignored.
            key = static_cast<char16_t>(static_cast<std::uint16_t>(*changed));
        }
    };
    // Fired last, once every callback is in place.
    form_->DoCreate();
}

TAXMailboxHomePage::~TAXMailboxHomePage() {
    delete form_.data();  // fires OnDestroy while the sinks are still connected
}

void TAXMailboxHomePage::FireEvent(com::DISPID id) {
    events_->Fire(id, {});
}

com::HRESULT TAXMailboxHomePage::GetIDsOfNames(std::string_view name, com::DISPID* id) {
    if (id == nullptr) return com::E_POINTER;
    *id = com::DISPID_UNKNOWN;
    // Names are looked up in the type library, not in GetProperty's switch, so a property works
    // only if both know its DISPID.
    const auto* control = LumoraConnectorLibrary().FindInterface("IAXMailboxHomePage");
    for (const auto& property : control->properties) {
        // Compares byte by byte with std::tolower, so "keypreview" finds KeyPreview; a shorter or
        // longer name never matches.
        if (property.name.size() == name.size() &&
            std::equal(name.begin(), name.end(), property.name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            *id = property.id;
            return com::S_OK;
        }
    }
    return com::DISP_E_UNKNOWNNAME;
}

com::HRESULT TAXMailboxHomePage::Invoke(com::DISPID id, com::WORD flags,
                                        std::span<com::Variant> params, com::Variant* result) {
    // A DISPID unknown to the type library is refused before any flag is looked at.
    const auto* property =
        LumoraConnectorLibrary().FindInterface("IAXMailboxHomePage")->FindProperty(id);
    if (property == nullptr) return com::DISP_E_MEMBERNOTFOUND;
    try {
        // When both put and get flags are set, the put is served.
        if (flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF)) {
            if (property->readOnly) return com::DISP_E_MEMBERNOTFOUND;
            if ((flags & com::DISPATCH_PROPERTYPUTREF) && !property->putByReference) {
                return com::DISP_E_MEMBERNOTFOUND;
            }
            // A put takes exactly one argument, the new value.
            if (params.size() != 1) return com::DISP_E_BADPARAMCOUNT;
            return PutProperty(id, params[0]);
        }
        // A method call is served like a property get.
        if (flags & (com::DISPATCH_PROPERTYGET | com::DISPATCH_METHOD)) {
            if (!params.empty()) return com::DISP_E_BADPARAMCOUNT;
            com::Variant value;
            const com::HRESULT hr = GetProperty(id, value);
            // result is left alone on failure or when the caller passed null.
            if (com::Succeeded(hr) && result != nullptr) *result = std::move(value);
            return hr;
        }
        return com::DISP_E_MEMBERNOTFOUND;
    } catch (...) {
        return com::E_FAIL;  // nothing escapes into the container
    }
}

com::HRESULT TAXMailboxHomePage::GetProperty(com::DISPID id, com::Variant& result) {
    TAXMailboxHomePageForm* form = form_.data();
    if (form == nullptr) return com::E_FAIL;
    switch (id) {
        case 1:
            result = form->isVisible();
            return com::S_OK;
        case 2:
            result = form->AutoScroll;
            return com::S_OK;
        case 3:
            result = form->AutoSize;
            return com::S_OK;
        case 4:
            // Enumerations travel as 32-bit integers.
            result = static_cast<std::int32_t>(form->AxBorderStyle());
            return com::S_OK;
        case DISPID_CAPTION:
            result = form->windowTitle().toStdString();
            return com::S_OK;
        case DISPID_BACKCOLOR:
            // Gives the stored OLE colour, not the palette colour, so a system colour reads back
            // as 0x800000nn.
            result = static_cast<std::int32_t>(form->Color());
            return com::S_OK;
        case DISPID_FONT:
            result =
                com::Ptr<com::IDispatch>(com::MakeObject<TFontDispatch>(QPointer<QWidget>(form)));
            return com::S_OK;
        case 5:
            result = form->KeyPreview;
            return com::S_OK;
        case 6:
            result = form->PixelsPerInch;
            return com::S_OK;
        case 7:
            result = static_cast<std::int32_t>(form->PrintScale);
            return com::S_OK;
        case 8:
            result = form->Scaled;
            return com::S_OK;
        case 9:
            // Computed from the current focus on each call.
            result = form->Active();
            return com::S_OK;
        case 10:
            result = form->acceptDrops();
            return com::S_OK;
        case 11:
            result = form->HelpFile;
            return com::S_OK;
        case 12:
            result = form->DoubleBuffered;
            return com::S_OK;
        case 13:
            result = false;  // the form never holds back the alignment of its controls
            return com::S_OK;
        case 14:
            result = std::int32_t{0};  // nothing docks into it
            return com::S_OK;
        case DISPID_ENABLED:
            result = form->isEnabled();
            return com::S_OK;
        case 15:
            result = static_cast<std::int32_t>(form->Cursor());
            return com::S_OK;
        case 16:
            result = static_cast<std::int32_t>(form->HelpType);
            return com::S_OK;
        case 17:
            result = form->HelpKeyword;
            return com::S_OK;
        default:
            return com::DISP_E_MEMBERNOTFOUND;
    }
}

com::HRESULT TAXMailboxHomePage::PutProperty(com::DISPID id, const com::Variant& value) {
    TAXMailboxHomePageForm* form = form_.data();
    if (form == nullptr) return com::E_FAIL;
    // The helpers convert the value, give DISP_E_TYPEMISMATCH when it does not convert, and apply
    // it only on success.
    auto asBool = [&](auto apply) {
        auto flag = value.ToBool();
        if (!flag) return com::DISP_E_TYPEMISMATCH;
        apply(*flag);
        return com::S_OK;
    };
    auto asText = [&](std::string& field) {
        auto text = value.ToString();
        if (!text) return com::DISP_E_TYPEMISMATCH;
        field = *text;
        return com::S_OK;
    };
    // An enumeration value of the type library: 0 up to `count` - 1.
    auto asEnum = [&](int count, auto apply) {
        auto number = value.ToInt32();
        if (!number) return com::DISP_E_TYPEMISMATCH;
        // A value that converts but is out of range gives E_INVALIDARG: border style takes 0 to 3,
        // so 4 is refused.
        if (*number < 0 || *number >= count) return com::E_INVALIDARG;
        apply(*number);
        return com::S_OK;
    };
    switch (id) {
        case 1:
            return asBool([&](bool v) { form->setVisible(v); });
        case 2:
            return asBool([&](bool v) { form->AutoScroll = v; });
        case 3:
            return asBool([&](bool v) { form->AutoSize = v; });
        case 4:
            return asEnum(
                4, [&](int v) { form->SetAxBorderStyle(static_cast<TxActiveFormBorderStyle>(v)); });
        case DISPID_CAPTION: {
            auto text = value.ToString();
            if (!text) return com::DISP_E_TYPEMISMATCH;
            form->setWindowTitle(QString::fromStdString(*text));
            return com::S_OK;
        }
        case DISPID_BACKCOLOR: {
            auto number = value.ToInt32();
            if (!number) return com::DISP_E_TYPEMISMATCH;
            // A negative int32 turns back into the unsigned OLE colour, so -2147483633, which is
            // 0x8000000F, selects the button face.
            return form->SetColor(static_cast<TOleColor>(*number)) ? com::S_OK : com::E_INVALIDARG;
        }
        case DISPID_FONT: {
            auto object = value.ToDispatch();
            // A value that is not an object and a null object are both type mismatches.
            if (!object || !*object) return com::DISP_E_TYPEMISMATCH;
            // Takes over the other font's settings, as assigning a font does.
            QFont font = form->font();
            auto name = com::GetProperty(object->get(), "Name");
            auto size = com::GetProperty(object->get(), "Size");
            // Name and Size are required; the four style flags are optional and skipped when
            // missing or not bool.
            if (!name.ok() || !size.ok()) return com::E_INVALIDARG;
            auto family = name.value.ToString();
            auto points = size.value.ToDouble();
            if (!family || family->empty() || !points || *points <= 0) return com::E_INVALIDARG;
            font.setFamily(QString::fromStdString(*family));
            font.setPointSizeF(*points);
            const std::pair<const char*, void (QFont::*)(bool)> flags[] = {
                {"Bold", &QFont::setBold},
                {"Italic", &QFont::setItalic},
                {"Underline", &QFont::setUnderline},
                {"Strikethrough", &QFont::setStrikeOut}};
            for (const auto& [member, set] : flags) {
                auto flag = com::GetProperty(object->get(), member);
                if (flag.ok()) {
                    if (auto on = flag.value.ToBool()) (font.*set)(*on);
                }
            }
            // Set only after every read, so an early return leaves the form's font as it was.
            form->setFont(font);
            return com::S_OK;
        }
        case 5:
            return asBool([&](bool v) { form->KeyPreview = v; });
        case 6: {
            auto number = value.ToInt32();
            if (!number) return com::DISP_E_TYPEMISMATCH;
            // Zero and negative resolutions are refused.
            if (*number <= 0) return com::E_INVALIDARG;
            form->PixelsPerInch = *number;
            return com::S_OK;
        }
        case 7:
            // Three print scales, 0 to 2.
            return asEnum(3, [&](int v) { form->PrintScale = static_cast<TxPrintScale>(v); });
        case 8:
            return asBool([&](bool v) { form->Scaled = v; });
        case 10:
            return asBool([&](bool v) { form->setAcceptDrops(v); });
        case 11:
            return asText(form->HelpFile);
        case 12:
            return asBool([&](bool v) { form->DoubleBuffered = v; });
        case DISPID_ENABLED:
            return asBool([&](bool v) { form->setEnabled(v); });
        case 15: {
            auto number = value.ToInt32();
            if (!number) return com::DISP_E_TYPEMISMATCH;
            // The value must fit in 16 bits; numbers with no Qt shape are still stored and show
            // the default cursor.
            if (*number < -32768 || *number > 32767) return com::E_INVALIDARG;
            form->SetCursor(static_cast<std::int16_t>(*number));
            return com::S_OK;
        }
        case 16:
            return asEnum(2, [&](int v) { form->HelpType = static_cast<TxHelpType>(v); });
        case 17:
            return asText(form->HelpKeyword);
        // DISPIDs with no writer here, such as 9, 13 and 14, end up here.
        default:
            return com::DISP_E_MEMBERNOTFOUND;
    }
}

com::HRESULT TAXMailboxHomePage::FindConnectionPoint(const com::IID& iid,
                                                     com::IConnectionPoint** point) {
    if (point == nullptr) return com::E_POINTER;
    *point = nullptr;
    // Only the events interface is offered.
    if (iid != DIID_IAXMailboxHomePageEvents) return com::CONNECT_E_NOCONNECTION;
    // The caller gets its own reference to the connection point.
    events_->AddRef();
    *point = events_.get();
    return com::S_OK;
}

com::HRESULT TAXMailboxHomePage::DoVerb(std::int32_t verb, win::HWND parent,
                                        const win::RECT& position) {
    TAXMailboxHomePageForm* form = form_.data();
    if (form == nullptr) return com::E_UNEXPECTED;
    if (verb == com::OLEIVERB_HIDE) {
        form->hide();
        return com::S_OK;
    }
    // Verbs other than hide, show and in-place activate give OLEOBJ_S_INVALIDVERB, a success code.
    if (verb != com::OLEIVERB_SHOW && verb != com::OLEIVERB_INPLACEACTIVATE) {
        return com::OLEOBJ_S_INVALIDVERB;
    }
    // The container's window must belong to a Qt widget; otherwise E_INVALIDARG.
    QWidget* site = win::gui::WidgetFor(parent);
    if (site == nullptr) return com::E_INVALIDARG;
    if (form->parentWidget() != site) form->setParent(site);
    // RECT holds edges, so (10, 20, 110, 70) gives a 100 by 50 form at (10, 20).
    form->setGeometry(position.left, position.top, position.right - position.left,
                      position.bottom - position.top);
    form->show();
    // Attached once; later verbs keep window_ while it is still a window.
    if (!win::IsWindow(window_)) {
        window_ = win::gui::Attach(form, "TAXMailboxHomePage", {}, parent);
    }
    return com::S_OK;
}

com::HRESULT TAXMailboxHomePage::Close(std::uint32_t) {
    // Ignores the save option and only hides the form.
    return InPlaceDeactivate();
}

com::HRESULT TAXMailboxHomePage::GetMiscStatus(std::uint32_t aspect, std::uint32_t* status) {
    if (status == nullptr) return com::E_POINTER;
    *status =
        aspect == com::DVASPECT_CONTENT ? com::OLEMISC_SIMPLEFRAME | com::OLEMISC_ACTSLIKELABEL : 0;
    return com::S_OK;
}

com::HRESULT TAXMailboxHomePage::GetWindow(win::HWND* window) {
    if (window == nullptr) return com::E_POINTER;
    *window = nullptr;
    // A window is reported only while the form is shown and attached.
    if (!form_ || !form_->isVisible() || !win::IsWindow(window_)) {
        return com::OLE_E_NOT_INPLACEACTIVE;
    }
    *window = window_;
    return com::S_OK;
}

com::HRESULT TAXMailboxHomePage::InPlaceDeactivate() {
    // Hides the form but keeps window_, so a later DoVerb shows the form in the same window.
    if (form_) form_->hide();
    return com::S_OK;
}

com::HRESULT TAXMailboxHomePage::SetObjectRects(const win::RECT& position, const win::RECT&) {
    // Rectangles are applied only after DoVerb has attached a window; the clip rectangle is
    // ignored.
    if (!form_ || !win::IsWindow(window_)) return com::OLE_E_NOT_INPLACEACTIVE;
    form_->setGeometry(position.left, position.top, position.right - position.left,
                       position.bottom - position.top);
    return com::S_OK;
}

com::Ptr<com::IClassFactory> MakeAXMailboxHomePageFactory() {
    return com::Ptr<com::IClassFactory>(com::MakeObject<TAXMailboxHomePageFactory>());
}

}  // namespace fernlink
