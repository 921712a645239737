// The folder home page control: made by the plug-in's class factory, its properties through
// automation, its events with and without a sink, in-place activation in a container window, and
// the COM half of the registration.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "fernlink/outlook/fAXMailboxHomePage.h"
#include "fernlink/outlook/uComServer.h"
#include "fernlink/resources/uResourceHtml.h"
#include "platform/com/dispatch_members.h"
#include "platform/com/late_bound.h"
#include "platform/com/server_registration.h"
#include "platform/win/gui/window_bridge.h"
#include "platform/win/module_path.h"
#include "platform/win/module_resources.h"
#include "platform/win/registry.h"
#include "tests/fernlink/ui/qt_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace fernlink {
namespace {

// An events sink as a container makes one: it keeps the DISPIDs it was called with and may
// answer OnKeyPress with another key.
class EventSink : public com::Object<com::IDispatch> {
public:
    // Event DISPIDs in the order the control called them. Tests compare the whole vector, so they
    // clear it between steps.
    std::vector<com::DISPID> events;
    // A mapping to 0 swallows the key. In the key-press test, 'x' maps to 0 and no 'x' reaches the
    // edit box.
    std::map<std::int32_t, std::int32_t> replaceKeys;  // typed -> answered

    // The sink is only reached by DISPID here, so every name lookup fails.
    com::HRESULT GetIDsOfNames(std::string_view, com::DISPID*) override {
        return com::DISP_E_UNKNOWNNAME;
    }
    // Records every call and answers S_OK for every id. For OnKeyPress it rewrites the argument in
    // place, so a replacement only takes effect if the control reads params[0] back after the
    // call.
    com::HRESULT Invoke(com::DISPID id, com::WORD, std::span<com::Variant> params,
                        com::Variant*) override {
        events.push_back(id);
        // Only a one-argument OnKeyPress is rewritten. All other events are just recorded.
        if (id == DISPID_OnKeyPress && params.size() == 1) {
            auto key = params[0].ToInt32();
            // ToInt32 yields nothing for a non-integer argument, which is then left as it was.
            if (key && replaceKeys.count(*key)) params[0] = replaceKeys.at(*key);
        }
        return com::S_OK;
    }
};

// Goes through the exported class object the way a host does. Adopt takes over the reference each
// out pointer already carries. The factory is released on return, while the returned control keeps
// its own reference. EXPECT rather than ASSERT is used because the function returns a value.
com::Ptr<com::IDispatch> NewControl() {
    void* raw = nullptr;
    EXPECT_EQ(GetClassObject(CLSID_AXMailboxHomePage, com::IClassFactory::iid, &raw), com::S_OK);
    auto factory = com::Ptr<com::IClassFactory>::Adopt(static_cast<com::IClassFactory*>(raw));
    // Cleared so the second out pointer cannot still hold the factory's address if CreateInstance
    // fails to write it.
    raw = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, com::IDispatch::iid, &raw), com::S_OK);
    return com::Ptr<com::IDispatch>::Adopt(static_cast<com::IDispatch*>(raw));
}

// Casts through IAXMailboxHomePage so the pointer is adjusted back to the object. This assumes the
// IDispatch came from NewControl and is that class's dual interface.
TAXMailboxHomePage* ControlOf(const com::Ptr<com::IDispatch>& dispatch) {
    return static_cast<TAXMailboxHomePage*>(static_cast<IAXMailboxHomePage*>(dispatch.get()));
}

// Adopts the reference QueryInterface added. On failure the result is a null Ptr, which callers
// test with EXPECT_TRUE or ASSERT_TRUE.
template <class I>
com::Ptr<I> Query(com::IUnknown* object) {
    void* raw = nullptr;
    EXPECT_EQ(object->QueryInterface(I::iid, &raw), com::S_OK);
    return com::Ptr<I>::Adopt(static_cast<I*>(raw));
}

// Advises the sink on the events connection point. The sink then stays connected until the control
// goes away.
std::uint32_t Connect(const com::Ptr<com::IDispatch>& control, EventSink* sink) {
    auto container = Query<com::IConnectionPointContainer>(control.get());
    com::IConnectionPoint* raw = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(DIID_IAXMailboxHomePageEvents, &raw), com::S_OK);
    auto point = com::Ptr<com::IConnectionPoint>::Adopt(raw);
    std::uint32_t cookie = 0;
    EXPECT_EQ(point->Advise(static_cast<com::IDispatch*>(sink), &cookie), com::S_OK);
    return cookie;
}

// Sends a press and release at (10, 60). With twice, a double-click event follows that first
// release, in Qt's order. The events test expects this to produce OnClick then OnDblClick.
void Click(QWidget* widget, bool twice = false) {
    const QPointF at(10, 60);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
    if (twice) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &dbl);
    }
}

// Sends one KeyPress per character with key code 0, so only the event's text carries the key. No
// key releases are sent.
void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &key);
    }
}

TEST(HomePageControlTest, TheFactoryMakesTheDesignedForm) {
    void* raw = nullptr;
    // An unknown class id is refused, and the out pointer is set to null.
    EXPECT_EQ(GetClassObject(com::GUID_NULL, com::IClassFactory::iid, &raw),
              com::CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(raw, nullptr);
    ASSERT_EQ(GetClassObject(CLSID_AXMailboxHomePage, com::IClassFactory::iid, &raw), com::S_OK);
    auto factory = com::Ptr<com::IClassFactory>::Adopt(static_cast<com::IClassFactory*>(raw));
    // A live control serves as the outer unknown. Any non-null outer must be refused with
    // CLASS_E_NOAGGREGATION.
    auto outer = NewControl();
    EXPECT_EQ(factory->CreateInstance(outer.get(), com::IDispatch::iid, &raw),
              com::CLASS_E_NOAGGREGATION);

    auto control = NewControl();
    ASSERT_TRUE(control);
    // Reached as the dual interface of the type library too.
    EXPECT_TRUE(Query<IAXMailboxHomePage>(control.get()));
    // Form() is the Qt widget that draws the control. Its designed size and fonts are checked
    // directly.
    auto* form = ControlOf(control)->Form();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->size(), QSize(417, 359));
    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    EXPECT_EQ(form->font().pointSize(), 8);
    EXPECT_EQ(form->lblTitle->text(), "Lumora Connector");
    EXPECT_EQ(form->lblTitle->alignment(), Qt::AlignCenter);
    EXPECT_EQ(form->lblTitle->height(), 37);
    EXPECT_TRUE(form->lblTitle->font().bold());
    EXPECT_EQ(form->lblTitle->font().pixelSize(), 32);

    EXPECT_EQ(com::GetProperty(control.get(), "Caption").value, com::Variant("AXMailboxHomePage"));
    // Caption is looked up without regard to case (read back as "caption"), and putting it also
    // sets the form's window title.
    ASSERT_EQ(com::PutProperty(control.get(), "Caption", "Corvane GroupWare"), com::S_OK);
    EXPECT_EQ(com::GetProperty(control.get(), "caption").value, com::Variant("Corvane GroupWare"));
    EXPECT_EQ(form->windowTitle(), "Corvane GroupWare");
}

TEST(HomePageControlTest, EveryPropertyOfTheTypeLibraryAnswers) {
    auto control = NewControl();
    auto* form = ControlOf(control)->Form();
    // The type library's own description drives the loop, so each declared property is checked
    // under its declared DISPID.
    const auto* described = LumoraConnectorLibrary().FindInterface("IAXMailboxHomePage");
    ASSERT_NE(described, nullptr);
    for (const auto& property : described->properties) {
        SCOPED_TRACE(property.name);
        com::DISPID id = 0;
        ASSERT_EQ(control->GetIDsOfNames(property.name, &id), com::S_OK);
        EXPECT_EQ(id, property.id);
        com::Variant value;
        // Every property must be readable with no arguments.
        EXPECT_EQ(control->Invoke(id, com::DISPATCH_PROPERTYGET, {}, &value), com::S_OK);
        // The value just read is put back, so only the read-only flag can make the put fail.
        if (property.readOnly) {
            com::Variant params[] = {value};
            EXPECT_EQ(control->Invoke(id, com::DISPATCH_PROPERTYPUT, params, nullptr),
                      com::DISP_E_MEMBERNOTFOUND);
        }
    }

    // readBack shows what a failed put leaves behind.
    struct Case {
        const char* name;
        com::Variant value;
        com::HRESULT put;
        com::Variant readBack;  // Empty: the value itself
    };
    // Rows run in order on one control, so a rejected row reads back the value set by the row
    // before it. For example, PixelsPerInch 0 gives E_INVALIDARG and still reads 120, and Color
    // 0x12000000 leaves 0x00336699.
    const Case cases[] = {
        {"AutoScroll", true, com::S_OK, {}},
        {"AutoSize", true, com::S_OK, {}},
        {"AxBorderStyle", std::int32_t{1}, com::S_OK, {}},
        {"AxBorderStyle", std::int32_t{4}, com::E_INVALIDARG, std::int32_t{1}},
        {"Color", std::int32_t{0x00336699}, com::S_OK, {}},
        {"Color", std::int32_t{0x12000000}, com::E_INVALIDARG, std::int32_t{0x00336699}},
        {"KeyPreview", true, com::S_OK, {}},
        {"PixelsPerInch", std::int32_t{120}, com::S_OK, {}},
        {"PixelsPerInch", std::int32_t{0}, com::E_INVALIDARG, std::int32_t{120}},
        {"PrintScale", std::int32_t{2}, com::S_OK, {}},
        {"Scaled", false, com::S_OK, {}},
        {"DropTarget", true, com::S_OK, {}},
        {"HelpFile", "help.chm", com::S_OK, {}},
        {"DoubleBuffered", true, com::S_OK, {}},
        {"Enabled", false, com::S_OK, {}},
        {"Cursor", std::int32_t{-21}, com::S_OK, {}},
        {"Cursor", std::int32_t{40000}, com::E_INVALIDARG, std::int32_t{-21}},
        {"HelpType", std::int32_t{0}, com::S_OK, {}},
        {"HelpKeyword", "Mailboxes", com::S_OK, {}},
        {"Visible", "not a flag", com::DISP_E_TYPEMISMATCH, false},
        {"Active", true, com::DISP_E_MEMBERNOTFOUND, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + com::DescribeVariant(c.value));
        EXPECT_EQ(com::PutProperty(control.get(), c.name, c.value), c.put);
        // An empty readBack means the value just put must come back unchanged.
        EXPECT_EQ(com::GetProperty(control.get(), c.name).value,
                  c.readBack.IsEmpty() ? c.value : c.readBack);
    }
    // What the settings do to the form.
    EXPECT_EQ(form->frameShape(), QFrame::Box);
    // The Color put above, 0x00336699, shows red 0x99, green 0x66, blue 0x33: its lowest byte is
    // red.
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
    // The Cursor value -21 that was accepted above shows as the pointing hand.
    EXPECT_EQ(form->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(form->isEnabled());
    EXPECT_TRUE(form->acceptDrops());

    // The font: a live object, and assigning another control's font copies its settings.
    auto font = com::GetProperty(control.get(), "Font").Object();
    ASSERT_TRUE(font);
    EXPECT_EQ(com::GetProperty(font.get(), "Name").value, com::Variant("MS Sans Serif"));
    // Bold set through the font object reaches the form at once, without assigning the font back.
    ASSERT_EQ(com::PutProperty(font.get(), "Bold", true), com::S_OK);
    EXPECT_TRUE(form->font().bold());
    // A second control's font is changed to Tahoma 12, not bold, to serve as the source of the
    // assignment.
    auto other = NewControl();
    auto otherFont = com::GetProperty(other.get(), "Font").Object();
    ASSERT_EQ(com::PutProperty(otherFont.get(), "Name", "Tahoma"), com::S_OK);
    ASSERT_EQ(com::PutProperty(otherFont.get(), "Size", 12.0), com::S_OK);
    com::DISPID fontId = 0;
    ASSERT_EQ(control->GetIDsOfNames("Font", &fontId), com::S_OK);
    com::Variant assigned[] = {com::Variant(otherFont)};
    // Assigning by reference copies the source's settings, so the Bold set earlier is cleared
    // along with the new name and size.
    EXPECT_EQ(control->Invoke(fontId, com::DISPATCH_PROPERTYPUTREF, assigned, nullptr), com::S_OK);
    EXPECT_EQ(form->font().family(), "Tahoma");
    EXPECT_EQ(form->font().pointSize(), 12);
    EXPECT_FALSE(form->font().bold());
    // A plain put with a string is a type mismatch. Only an object passed by reference is taken.
    EXPECT_EQ(com::PutProperty(control.get(), "Font", "Tahoma"), com::DISP_E_TYPEMISMATCH);
    // An unknown name fails at the name lookup, before any invoke.
    EXPECT_EQ(com::GetProperty(control.get(), "Nonsense").hr, com::DISP_E_UNKNOWNNAME);
}

TEST(HomePageControlTest, EventsReachAConnectedSinkOnly) {
    auto control = NewControl();
    auto* form = ControlOf(control)->Form();
    // Shown so that input and paint events go through the widget as they would in a host.
    form->show();

    // Without a sink: clicks and keys go by without an error.
    Click(form, true);
    Type(form, "a");

    auto container = Query<com::IConnectionPointContainer>(control.get());
    com::IConnectionPoint* none = nullptr;
    // Plain IDispatch is not the events interface, so no connection point is found and the out
    // pointer stays null.
    EXPECT_EQ(container->FindConnectionPoint(com::IDispatch::iid, &none),
              com::CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none, nullptr);

    auto sink = com::MakeObject<EventSink>();
    Connect(control, sink.get());
    Click(form);
    // One press and release give exactly one OnClick and nothing else.
    EXPECT_EQ(sink->events, std::vector<com::DISPID>{DISPID_OnClick});
    sink->events.clear();
    Click(form->lblTitle, true);  // a click on the title is a click on the form
    EXPECT_EQ(sink->events, (std::vector<com::DISPID>{DISPID_OnClick, DISPID_OnDblClick}));
    sink->events.clear();
    Type(form, "k");
    EXPECT_EQ(sink->events, std::vector<com::DISPID>{DISPID_OnKeyPress});
    sink->events.clear();
    (void)form->grab();
    EXPECT_NE(std::find(sink->events.begin(), sink->events.end(), DISPID_OnPaint),
              sink->events.end());
    sink->events.clear();

    // Both references the test holds are released. Destroying the control sends OnDestroy as the
    // only event. The sink stays valid because the test still holds it.
    container = nullptr;
    control = nullptr;  // the container lets the control go
    EXPECT_EQ(sink->events, std::vector<com::DISPID>{DISPID_OnDestroy});
}

TEST(HomePageControlTest, ASinkCanReplaceOrSwallowATypedKey) {
    struct Case {
        const char* name;
        bool sink;
        bool keyPreview;
        QString typed;
        QString seen;
    };
    // Replacement needs both a connected sink and KeyPreview. With both, "axc" becomes "bc": 'a'
    // turns into 'b', 'x' maps to 0 and vanishes, and 'c' passes unchanged.
    const Case cases[] = {
        {"without a sink", false, true, "axc", "axc"},
        {"without key preview", true, false, "axc", "axc"},
        {"replaced and swallowed", true, true, "axc", "bc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = NewControl();
        auto* form = ControlOf(control)->Form();
        // The form is the edit box's Qt parent and deletes it. Keys are sent straight to the edit
        // box, so the form only sees them first when KeyPreview is on.
        auto* edit = new QLineEdit(form);  // a control of the form with the focus
        form->show();
        auto sink = com::MakeObject<EventSink>();
        // Set in every case, connected or not, so only c.sink and c.keyPreview differ between
        // rows.
        sink->replaceKeys = {{'a', 'b'}, {'x', 0}};
        if (c.sink) Connect(control, sink.get());
        ASSERT_EQ(com::PutProperty(control.get(), "KeyPreview", c.keyPreview), com::S_OK);
        Type(edit, c.typed);
        EXPECT_EQ(edit->text(), c.seen);
    }
    // A key typed on the form itself comes back changed from the sink.
    auto control = NewControl();
    auto* form = ControlOf(control)->Form();
    auto sink = com::MakeObject<EventSink>();
    sink->replaceKeys = {{'a', 'q'}};
    Connect(control, sink.get());
    char16_t key = u'a';
    // OnKeyPress takes the key by reference and writes the sink's answer back into it.
    form->OnKeyPress(key);
    EXPECT_EQ(key, u'q');
}

TEST(HomePageControlTest, ActivatesInPlaceInAContainerWindow) {
    QWidget page;
    page.resize(640, 420);
    // Gives the page a native window that serves as the container's site for DoVerb.
    const win::HWND site = win::gui::Attach(&page, "HomePageSite");
    ASSERT_NE(site, nullptr);
    auto control = NewControl();
    auto ole = Query<com::IOleObject>(control.get());
    auto inPlace = Query<com::IOleInPlaceObject>(control.get());
    win::HWND window = nullptr;
    // Before activation there is no window to hand out.
    EXPECT_EQ(inPlace->GetWindow(&window), com::OLE_E_NOT_INPLACEACTIVE);
    std::uint32_t status = 0;
    ASSERT_EQ(ole->GetMiscStatus(com::DVASPECT_CONTENT, &status), com::S_OK);
    // The same value is registered as MiscStatus\1 below in decimal: 0x12000 is 73728.
    EXPECT_EQ(status, 0x12000u);
    // OLEOBJ_S_INVALIDVERB is a success code, so the exact value is compared rather than failure
    // or success.
    EXPECT_EQ(ole->DoVerb(7, site, win::RECT{0, 0, 10, 10}), com::OLEOBJ_S_INVALIDVERB);

    // In-place activation reparents the form into the site's widget and gives it the requested
    // rectangle.
    ASSERT_EQ(ole->DoVerb(com::OLEIVERB_INPLACEACTIVATE, site, win::RECT{0, 0, 640, 420}),
              com::S_OK);
    page.show();
    auto* form = ControlOf(control)->Form();
    EXPECT_EQ(form->parentWidget(), &page);
    EXPECT_EQ(form->geometry(), QRect(0, 0, 640, 420));
    ASSERT_EQ(inPlace->GetWindow(&window), com::S_OK);
    // The control's window is a child of the site and maps back to the form widget.
    EXPECT_EQ(win::GetParent(window), site);
    EXPECT_EQ(win::gui::WidgetOf(window), form);
    EXPECT_EQ(win::WindowClassName(window), "TAXMailboxHomePage");
    // The position rectangle sets the form's size, here 600 by 400.
    ASSERT_EQ(inPlace->SetObjectRects(win::RECT{0, 0, 600, 400}, win::RECT{0, 0, 600, 400}),
              com::S_OK);
    EXPECT_EQ(form->size(), QSize(600, 400));
    test::SaveScreenshot(&page, "home_page_control");

    // Deactivation hides the form, and GetWindow fails again as it did before activation.
    ASSERT_EQ(inPlace->InPlaceDeactivate(), com::S_OK);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(inPlace->GetWindow(&window), com::OLE_E_NOT_INPLACEACTIVE);
}

TEST(HomePageControlTest, TheLibraryCarriesThePage) {
    // Looks up the module that holds GetClassObject, so the resource is read from the library
    // under test.
    const auto module = win::ModuleHandleOf(reinterpret_cast<const void*>(&GetClassObject));
    auto page = win::FindModuleResource(module, "#23", "folderhomepage_html");
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, FolderHomePageHtml());
    EXPECT_NE(page->find("<title>Corvane GroupWare</title>"), std::string_view::npos);
    // The page embeds the control's CLSID, so showing the page creates this control.
    EXPECT_NE(page->find("CLASSID=\"CLSID:79D6B26B-B81B-4B1B-9B6F-93FA81189225\""),
              std::string_view::npos);
    // An unknown resource name yields nothing.
    EXPECT_FALSE(win::FindModuleResource(module, "#23", "OTHER_HTML"));
}

// Each test makes the machine hive writable and clears that override on destruction. root_ is
// declared before env_, so env_ can use its path and is destroyed first.
class ComRegistrationTest : public ::testing::Test {
protected:
    ComRegistrationTest() { win::SetLocalMachineReadOnly(false); }
    ~ComRegistrationTest() override { win::SetLocalMachineReadOnly(std::nullopt); }

    // Returns nullopt for a missing key or for a missing or non-string value. An empty name reads
    // the key's default value.
    static std::optional<std::string> Read(const std::string& key, std::string_view name = "") {
        auto open = win::RegKey::Open(win::HKEY_CLASSES_ROOT, key, win::KEY_READ);
        if (!open) return std::nullopt;
        auto text = open.value().QueryString(name);
        if (!text) return std::nullopt;
        return text.value();
    }

    fl::test::TempDir root_;
    fl::test::ScopedEnv env_{"FERNLINK_DESKTOP_ROOT", root_.path().string()};
};

TEST_F(ComRegistrationTest, RegistersTheTypeLibraryAndTheControlClass) {
    const std::string dll = "/opt/Corvane/lib/libfernlink.so";
    const std::string clsid = "CLSID\\{79D6B26B-B81B-4B1B-9B6F-93FA81189225}";
    const std::string lib = "TypeLib\\{E47D1F17-BB97-4BFF-9B17-16674E345937}";
    const std::string unrelated = "CLSID\\{00000000-1111-2222-3333-444444444444}";
    // Created beforehand to show that unregistering removes only this server's keys.
    ASSERT_TRUE(win::RegKey::Create(win::HKEY_CLASSES_ROOT, unrelated, win::KEY_WRITE));
    // The second pass registers over existing keys and must leave the same values.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(RegisterComServer(dll), com::S_OK);
        struct Expect {
            std::string key;
            std::string name;
            std::string value;
        };
        // HELPDIR is the library's folder, the Control key has an empty default value, and the
        // MiscStatus\1 value 73728 is the 0x12000 that GetMiscStatus returns.
        const Expect expected[] = {
            {clsid, "", "AXMailboxHomePage Control"},
            {clsid + "\\InprocServer32", "", dll},
            {clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
            {clsid + "\\ProgID", "", "LumoraConnector.AXMailboxHomePage"},
            {clsid + "\\Control", "", ""},
            {clsid + "\\MiscStatus\\1", "", "73728"},
            {clsid + "\\ToolboxBitmap32", "", dll + ",1"},
            {clsid + "\\TypeLib", "", "{E47D1F17-BB97-4BFF-9B17-16674E345937}"},
            {clsid + "\\Version", "", "1.0"},
            {"LumoraConnector.AXMailboxHomePage\\CLSID", "",
             "{79D6B26B-B81B-4B1B-9B6F-93FA81189225}"},
            {lib + "\\1.0", "", "Lumora Connector Library"},
            {lib + "\\1.0\\409\\win32", "", dll},
            {lib + "\\1.0\\HELPDIR", "", "/opt/Corvane/lib"},
            {"Interface\\{FEE5BB7F-458B-446D-B937-46EBF97003CC}", "", "IAXMailboxHomePage"},
            {"Interface\\{40AE0D48-2E6F-4034-AA55-C1AD3C18B24D}\\ProxyStubClsid32", "",
             "{00020424-0000-0000-C000-000000000046}"},
            {"Interface\\{40AE0D48-2E6F-4034-AA55-C1AD3C18B24D}\\TypeLib", "Version", "1.0"},
        };
        for (const auto& e : expected) {
            SCOPED_TRACE(e.key + " " + e.name);
            EXPECT_EQ(Read(e.key, e.name), e.value);
        }
        com::CLSID found;
        ASSERT_EQ(com::CLSIDFromProgID("LumoraConnector.AXMailboxHomePage", &found), com::S_OK);
        EXPECT_EQ(found, CLSID_AXMailboxHomePage);
    }
    // The second pass unregisters when nothing is left and must still succeed. The unrelated CLSID
    // survives both passes.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(UnregisterComServer(), com::S_OK);
        EXPECT_FALSE(win::RegKey::Open(win::HKEY_CLASSES_ROOT, clsid, win::KEY_READ));
        EXPECT_FALSE(win::RegKey::Open(win::HKEY_CLASSES_ROOT, lib, win::KEY_READ));
        EXPECT_FALSE(win::RegKey::Open(win::HKEY_CLASSES_ROOT, "LumoraConnector.AXMailboxHomePage",
                                       win::KEY_READ));
        EXPECT_FALSE(win::RegKey::Open(win::HKEY_CLASSES_ROOT,
                                       "Interface\\{FEE5BB7F-458B-446D-B937-46EBF97003CC}",
                                       win::KEY_READ));
        EXPECT_TRUE(win::RegKey::Open(win::HKEY_CLASSES_ROOT, unrelated, win::KEY_READ));
    }
}

TEST_F(ComRegistrationTest, BothHalvesFollowTheExtensionHalf) {
    const std::string clsid = "CLSID\\{79D6B26B-B81B-4B1B-9B6F-93FA81189225}";
    win::SetLocalMachineReadOnly(true);
    // With the machine hive read-only, registering fails, unregistering reports S_FALSE, and no
    // CLSID key is left behind.
    EXPECT_EQ(RegisterServer(), com::E_FAIL);
    EXPECT_EQ(UnregisterServer(), com::S_FALSE);
    win::SetLocalMachineReadOnly(false);
    EXPECT_FALSE(win::RegKey::Open(win::HKEY_CLASSES_ROOT, clsid, win::KEY_READ));

    ASSERT_EQ(RegisterServer(), com::S_OK);
    // RegisterServer takes no path, so the test expects this module's own path to be registered.
    const std::string self =
        win::ModulePathOf(reinterpret_cast<const void*>(&RegisterServer)).string();
    EXPECT_EQ(Read(clsid + "\\InprocServer32"), self);
    auto extensions =
        win::RegKey::Open(win::HKEY_LOCAL_MACHINE,
                          "Software\\Microsoft\\Exchange\\Client\\Extensions", win::KEY_READ);
    ASSERT_TRUE(extensions);
    // value_or("") turns a missing value into a failed comparison rather than an exception.
    EXPECT_EQ(extensions.value().QueryString("Corvane GroupWare").value_or(""),
              "4.0;" + self + ";1;11000000000101;1100010");

    EXPECT_EQ(UnregisterServer(), com::S_OK);
    // A second unregister with the keys already gone still reports S_OK.
    EXPECT_EQ(UnregisterServer(), com::S_OK);  // already gone
    EXPECT_FALSE(win::RegKey::Open(win::HKEY_CLASSES_ROOT, clsid, win::KEY_READ));
}

}  // namespace
}  // namespace fernlink
