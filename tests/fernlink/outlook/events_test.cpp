/*
 * Checks how the TOutlookCommandBarButton and TOutlookExplorer sinks connect to objects of the
 * Outlook object model and route events to their assignable On… handlers. SetUp builds an
 * Application, opens an explorer and adds one top bar, and AddButton adds buttons to that bar.
 * Events arrive in two ways: from the model object itself (Click, Fire, Close), or from a direct
 * InvokeEvent call with an id and a parameter array. The tests check which handler runs and how
 * often. They also check what the by-reference cancel flag carries back to the caller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fernlink/outlook/uExtensionExplorer.h"
#include "platform/com/late_bound.h"
#include "platform/outlook/object_model/application.h"

namespace fernlink {
namespace {

// An Application of the object model with its explorer and one bar of buttons.
class EventsTest : public ::testing::Test {
protected:
    void SetUp() override { Open(true); }

    // Builds a fresh model. A test that calls it again, as the no-connection-point test does with
    // false, replaces app_, explorer_ and bar_, so later AddButton calls use the new bar. The flag
    // sets whether the model's buttons expose a connection point for events.
    void Open(bool buttonConnectionPoints) {
        auto context = std::make_shared<outlook::ModelContext>();
        context->buttonConnectionPoints = buttonConnectionPoints;
        app_ = com::MakeObject<outlook::Application>(context, "11.0");
        explorer_ = app_->OpenExplorer();
        // ASSERT inside a void helper only returns from Open. SetUp then goes on, but gtest
        // already marks the test failed.
        ASSERT_EQ(explorer_->Bars()->Add("Bar", outlook::msoBarTop, true, bar_), com::S_OK);
    }

    // Uses EXPECT rather than ASSERT so the helper can still return the button pointer, which may
    // be empty on failure.
    com::Ptr<outlook::CommandBarButton> AddButton(const std::string& caption) {
        com::Ptr<outlook::CommandBarButton> button;
        EXPECT_EQ(bar_->AddButton(outlook::msoControlButton, 0, true, button), com::S_OK);
        EXPECT_EQ(com::PutProperty(button.get(), "Caption", caption), com::S_OK);
        return button;
    }

    com::Ptr<outlook::Application> app_;
    com::Ptr<outlook::Explorer> explorer_;
    com::Ptr<outlook::CommandBar> bar_;
};

TEST_F(EventsTest, ClickReachesTheHandlerOnceAndTheFlagGoesBack) {
    // One pass has the handler leave the flag false and the other has it set the flag true. Click
    // returns the flag as the handler left it, so each pass checks the value travels back to the
    // clicking side.
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        auto button = AddButton("Sync");
        // Each pass gets a new sink on a new button. The previous pass's sink is destroyed at the
        // end of its iteration.
        TOutlookCommandBarButton sink{com::Ptr<com::IDispatch>(button)};
        ASSERT_TRUE(sink.SupportsEvents());
        int calls = 0;
        sink.OnClick = [&](TOutlookCommandBarButton& sender,
                           com::Ptr<outlook::_CommandBarButton> clicked, bool& cancelDefault) {
            ++calls;
            EXPECT_EQ(&sender, &sink);
            // The clicked object arrives as _CommandBarButton. Both pointers go through the same
            // upcast, so the compare checks object identity and not pointer type.
            EXPECT_EQ(static_cast<void*>(clicked.get()),
                      static_cast<void*>(static_cast<outlook::_CommandBarButton*>(button.get())));
            // Each click delivers the flag as false, whatever the previous pass set.
            EXPECT_FALSE(cancelDefault);
            cancelDefault = answer;
        };
        EXPECT_EQ(button->Click(), answer);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(EventsTest, ExplorerEventsReachTheirOwnHandlerOnly) {
    TOutlookExplorer sink{com::Ptr<com::IDispatch>(explorer_)};
    std::vector<std::string> calls;
    // notify logs only its name. switched also logs whether a target and a set flag arrived, then
    // inverts the flag so the test can see the write go back.
    auto notify = [&](const char* name) {
        return [&calls, name](TOutlookExplorer&) { calls.emplace_back(name); };
    };
    auto switched = [&](const char* name) {
        return [&calls, name](TOutlookExplorer&, com::Ptr<com::IDispatch> target, bool& cancel) {
            calls.emplace_back(std::string(name) + (target ? " target" : " none") +
                               (cancel ? " cancel" : ""));
            cancel = !cancel;
        };
    };
    sink.OnActivate = notify("Activate");
    sink.OnFolderSwitch = notify("FolderSwitch");
    sink.OnBeforeFolderSwitch = switched("BeforeFolderSwitch");
    sink.OnViewSwitch = notify("ViewSwitch");
    sink.OnBeforeViewSwitch = switched("BeforeViewSwitch");
    sink.OnDeactivate = notify("Deactivate");
    sink.OnSelectionChange = notify("SelectionChange");
    sink.OnClose = notify("Close");

    struct Case {
        com::DISPID id;
        std::string expected;  // empty: ignored
    };
    // Pairs each id with the entry its handler should log. The ids outside that run expect no
    // handler and an untouched flag.
    const std::vector<Case> cases = {
        {0xF001, "Activate"},
        {0xF002, "FolderSwitch"},
        {0xF003, "BeforeFolderSwitch target cancel"},
        {0xF004, "ViewSwitch"},
        {0xF005, "BeforeViewSwitch target cancel"},
        {0xF006, "Deactivate"},
        {0xF007, "SelectionChange"},
        {0xF008, "Close"},
        {0xF000, ""},
        {0xF009, ""},
        {1, ""},
        {0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        calls.clear();
        // Fresh parameters each case hold the explorer as target and the flag as true. A switch
        // handler therefore logs "target cancel" and writes false back.
        com::Variant params[2] = {com::Variant(com::Ptr<com::IDispatch>(explorer_)),
                                  com::Variant(true)};
        sink.InvokeEvent(c.id, params);
        if (c.expected.empty()) {
            EXPECT_TRUE(calls.empty());
            EXPECT_EQ(params[1], com::Variant(true));
        } else {
            EXPECT_EQ(calls, std::vector<std::string>{c.expected});
            // Only the switch events hand a flag back.
            const bool flips = c.id == 0xF003 || c.id == 0xF005;
            // Non-switch events leave the flag true, and the two switch handlers invert it to
            // false.
            EXPECT_EQ(params[1], com::Variant(!flips));
        }
    }
    // The switch events with parameters missing: no object, no flag, nothing written.
    calls.clear();
    // With an empty array the handler still runs, and "none" with no " cancel" suffix means it saw
    // a null target and a false flag.
    sink.InvokeEvent(0xF003, {});
    EXPECT_EQ(calls, std::vector<std::string>{"BeforeFolderSwitch none"});
}

TEST_F(EventsTest, UnknownEventsAndEventsWithoutHandlerDoNothing) {
    auto button = AddButton("Options");
    TOutlookCommandBarButton sink{com::Ptr<com::IDispatch>(button)};
    // No handler: the click goes through untouched.
    EXPECT_FALSE(button->Click());
    int calls = 0;
    sink.OnClick = [&](TOutlookCommandBarButton&, com::Ptr<outlook::_CommandBarButton>,
                       bool& cancelDefault) {
        ++calls;
        cancelDefault = true;
    };
    // None of these ids is the click event; 0xF008 is the id the explorer test uses for Close.
    // OnClick stays silent, and the flag stays false.
    for (com::DISPID id : {0, 2, -1, 0xF008}) {
        SCOPED_TRACE(id);
        com::Variant params[2] = {com::Variant(com::Ptr<com::IDispatch>(button)),
                                  com::Variant(false)};
        sink.InvokeEvent(id, params);
        EXPECT_EQ(params[1], com::Variant(false));
    }
    EXPECT_EQ(calls, 0);
    // Explorer events without handlers.
    TOutlookExplorer explorerSink{com::Ptr<com::IDispatch>(explorer_)};
    // With no handlers assigned, firing a known id and an unknown id must both return without
    // effect.
    explorer_->Fire(0xF001);
    explorer_->Fire(0xF00A);
}

TEST_F(EventsTest, ButtonWithoutConnectionPointHasNoEvents) {
    Open(false);
    auto button = AddButton("Sync");
    TOutlookCommandBarButton sink{com::Ptr<com::IDispatch>(button)};
    EXPECT_FALSE(sink.SupportsEvents());
    EXPECT_FALSE(sink.Connected());
    // The sink holds the button even though no event connection was made.
    EXPECT_TRUE(sink.DefaultInterface());  // still attached
    int calls = 0;
    sink.OnClick = [&](TOutlookCommandBarButton&, com::Ptr<outlook::_CommandBarButton>, bool&) {
        ++calls;
    };
    EXPECT_FALSE(button->Click());
    EXPECT_EQ(calls, 0);
}

TEST_F(EventsTest, DetachAndReattach) {
    auto first = AddButton("One");
    auto second = AddButton("Two");
    TOutlookCommandBarButton sink{com::Ptr<com::IDispatch>(first)};
    int calls = 0;
    sink.OnClick = [&](TOutlookCommandBarButton&, com::Ptr<outlook::_CommandBarButton>, bool&) {
        ++calls;
    };
    // AttachTo moves the connection from the first button to the second, and the handler stays
    // assigned.
    sink.AttachTo(com::Ptr<com::IDispatch>(second));
    (void)first->Click();  // no longer connected to the first button
    EXPECT_EQ(calls, 0);
    (void)second->Click();
    EXPECT_EQ(calls, 1);
    // Detach drops the held object and the connection together, so SupportsEvents and
    // DefaultInterface both turn false.
    sink.Detach();
    EXPECT_FALSE(sink.SupportsEvents());
    EXPECT_FALSE(sink.DefaultInterface());
    (void)second->Click();
    EXPECT_EQ(calls, 1);
    // Without a held object there is nothing to connect to by default on this platform.
    EXPECT_TRUE(com::Failed(sink.ConnectDefault()));
}

// The explorer object is freed by its own Close handler while the event is still being
// delivered, with button sinks connected; the sanitizer build catches any later touch.
TEST_F(EventsTest, CloseHandlerFreesTheExplorerObject) {
    auto sync = AddButton("Sync");
    // The TAddinExplorer owns its button sinks through Buttons, so resetting it also destroys the
    // sink connected to sync.
    auto explorer = std::make_unique<TAddinExplorer>(com::Ptr<com::IDispatch>(explorer_));
    explorer->Buttons.push_back(
        std::make_unique<TOutlookCommandBarButton>(com::Ptr<com::IDispatch>(sync)));
    int clicks = 0;
    explorer->Buttons[0]->OnClick = [&](TOutlookCommandBarButton&,
                                        com::Ptr<outlook::_CommandBarButton>, bool&) { ++clicks; };
    // A second listener after ours still gets Close.
    TOutlookExplorer later{com::Ptr<com::IDispatch>(explorer_)};
    int closes = 0;
    explorer->OnClose = [&](TOutlookExplorer&) {
        // Destroys the very sink whose event is being delivered. closes is a captured local of the
        // test, so the increment after the reset reaches no freed memory.
        explorer.reset();
        ++closes;  // the handler goes on after its explorer object is gone
    };
    later.OnClose = [&](TOutlookExplorer&) { ++closes; };
    // Only our references keep the explorer alive while it closes.
    app_.reset();
    auto raw = explorer_;
    explorer_.reset();
    // Delivers Close to both sinks. The first handler destroys its sink partway through the
    // delivery.
    raw->Close();
    EXPECT_EQ(explorer, nullptr);
    EXPECT_EQ(closes, 2);
    (void)sync->Click();
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace fernlink
