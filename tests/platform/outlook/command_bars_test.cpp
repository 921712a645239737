#include <gtest/gtest.h>

#include "platform/com/connection_point.h"
#include "platform/outlook/object_model/interfaces.h"
#include "tests/platform/outlook/outlook_fixture.h"

namespace outlook::test {
namespace {

using com::Variant;

class FixedClipboard : public ClipboardSource {
public:
    std::optional<win::Bitmap> Bitmap() override { return bitmap; }
    std::optional<win::Bitmap> bitmap;
};

class CommandBarsTest : public OutlookFixture {
protected:
    // Adds the bar "Tools" and one button captioned `caption` to it, as the plug-in does.
    com::Ptr<com::IDispatch> AddButton(const std::string& caption) {
        auto bars = Get(App(), "ActiveExplorer.CommandBars");
        auto bar = com::GetProperty(bars.get(), "Item", {Variant("Tools")}).Object();
        if (!bar) {
            bar = com::CallMethod(bars.get(), "Add",
                                  {Variant("Tools"), Variant(std::int32_t{msoBarTop}),
                                   Variant::Missing(), Variant(true)})
                      .Object();
        }
        EXPECT_TRUE(bar);
        auto controls = Get(bar.get(), "Controls");
        auto button = com::CallMethod(controls.get(), "Add",
                                      {Variant(std::int32_t{msoControlButton}), Variant::Missing(),
                                       Variant::Missing(), Variant::Missing(), Variant(true)})
                          .Object();
        EXPECT_TRUE(button);
        EXPECT_EQ(com::PutProperty(button.get(), "Caption", Variant(caption)), com::S_OK);
        EXPECT_EQ(
            com::PutProperty(button.get(), "Style", Variant(std::int32_t{msoButtonIconAndCaption})),
            com::S_OK);
        return button;
    }
};

TEST_F(CommandBarsTest, BarsAreFoundByNameAndNamesAreUnique) {
    auto bars = Get(App(), "ActiveExplorer.CommandBars");
    EXPECT_FALSE(com::GetProperty(bars.get(), "Item", {Variant("Corvane GroupWare")}).ok());
    auto bar = com::CallMethod(bars.get(), "Add",
                               {Variant("Corvane GroupWare"), Variant(std::int32_t{1}),
                                Variant::Missing(), Variant(true)})
                   .Object();
    ASSERT_TRUE(bar);
    EXPECT_EQ(com::GetProperty(bar.get(), "Temporary").value, Variant(true));
    EXPECT_EQ(com::GetProperty(bar.get(), "Position").value, Variant(std::int32_t{1}));
    ASSERT_EQ(com::PutProperty(bar.get(), "Visible", false), com::S_OK);
    auto found = com::GetProperty(bars.get(), "Item", {Variant("corvane groupware")}).Object();
    EXPECT_EQ(found.get(), bar.get());
    EXPECT_EQ(com::GetProperty(found.get(), "Visible").value, Variant(false));
    EXPECT_FALSE(com::CallMethod(bars.get(), "Add", {Variant("Corvane GroupWare")}).ok());
}

TEST_F(CommandBarsTest, ButtonPropertiesReadBackAndButtonsAreLaidOutLeftToRight) {
    auto first = AddButton("Mailbox");
    auto second = AddButton("Folder");
    struct Case {
        const char* name;
        Variant value;
    };
    const Case cases[] = {
        {"ToolTipText", Variant("Configure the mailbox")},
        {"Tag", Variant("Lumora_Button_2")},
        {"BeginGroup", Variant(true)},
        {"Enabled", Variant(false)},
        {"Visible", Variant(true)},
        {"Style", Variant(std::int32_t{msoButtonIconAndCaption})},
        {"Caption", Variant("Mailbox")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(com::PutProperty(first.get(), c.name, c.value), com::S_OK);
        EXPECT_EQ(com::GetProperty(first.get(), c.name).value, c.value);
    }
    auto number = [](const com::Ptr<com::IDispatch>& b, const char* name) {
        return *com::GetProperty(b.get(), name).value.ToInt32();
    };
    EXPECT_GT(number(first, "Width"), 0);
    EXPECT_EQ(number(second, "Top"), number(first, "Top"));
    EXPECT_EQ(number(second, "Left"), number(first, "Left") + number(first, "Width"));
    EXPECT_EQ(com::PutProperty(first.get(), "Left", Variant(std::int32_t{3})),
              com::DISP_E_MEMBERNOTFOUND);
}

TEST_F(CommandBarsTest, ClickReachesTheSinkWhichMayWriteTheCancelFlag) {
    auto button = AddButton("Synchronize");
    auto sink = com::MakeObject<RecordingSink>();
    ASSERT_NE(Connect(button.get(), DIID_CommandBarButtonEvents, sink.get()), 0u);
    ASSERT_TRUE(host_->ClickButton("Synchronize").ok());
    ASSERT_EQ(sink->events.size(), 1u);
    const auto& click = sink->events[0];
    EXPECT_EQ(click.id, DISPID_CommandBarButtonClick);
    ASSERT_EQ(click.params.size(), 2u);
    EXPECT_TRUE(click.params[0].ToDispatch()->As<_CommandBarButton>());
    EXPECT_EQ(click.params[1], Variant(false));

    // The flag the sink writes is what the button sees afterwards.
    sink->react = [](com::DISPID, std::span<Variant> params) { params[1] = true; };
    auto* impl = dynamic_cast<CommandBarButton*>(button.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_TRUE(impl->Click());
    sink->react = nullptr;
    EXPECT_FALSE(impl->Click());

    ASSERT_EQ(com::PutProperty(button.get(), "Enabled", false), com::S_OK);
    EXPECT_FALSE(host_->ClickButton("Synchronize").ok());
    EXPECT_EQ(sink->events.size(), 3u);
    EXPECT_FALSE(host_->ClickButton("No Such Button").ok());
    sink->events.clear();  // the recorded button refers back to the sink through its connection
}

TEST_F(CommandBarsTest, ButtonsMadeWithoutConnectionPointsOfferNone) {
    host_->SetButtonConnectionPoints(false);
    auto button = AddButton("About");
    EXPECT_FALSE(button.As<com::IConnectionPointContainer>());
    EXPECT_TRUE(button.As<_CommandBarButton>());
    auto sink = com::MakeObject<RecordingSink>();
    EXPECT_EQ(Connect(button.get(), DIID_CommandBarButtonEvents, sink.get()), 0u);

    // The user's click still happens (observers see it), but no event can arrive.
    struct Observer : HostObserver {
        void ButtonClicking(CommandBar& bar, CommandBarButton& b) override {
            clicked = bar.Name() + "/" + b.Caption();
        }
        std::string clicked;
    } observer;
    host_->AddObserver(&observer);
    ASSERT_TRUE(host_->ClickButton("About").ok());
    host_->RemoveObserver(&observer);
    EXPECT_EQ(observer.clicked, "Tools/About");
}

TEST_F(CommandBarsTest, PasteFaceTakesTheClipboardBitmap) {
    auto button = AddButton("Folder");
    const win::Bitmap picture{1, 1, {0x00C0C0C0}};
    // By default the process's clipboard: empty, then holding a picture.
    auto previous = win::SetClipboardProvider(std::make_shared<win::MemoryClipboard>());
    EXPECT_FALSE(com::CallMethod(button.get(), "PasteFace").ok());
    ASSERT_TRUE(win::OpenClipboard(nullptr));
    ASSERT_TRUE(win::SetClipboardData(win::CF_BITMAP, picture));
    ASSERT_TRUE(win::CloseClipboard());
    ASSERT_EQ(com::CallMethod(button.get(), "PasteFace").hr, com::S_OK);
    EXPECT_EQ(dynamic_cast<CommandBarButton*>(button.get())->Face(), picture);
    win::SetClipboardProvider(previous);

    auto clipboard = std::make_shared<FixedClipboard>();
    host_->SetClipboardSource(clipboard);
    EXPECT_FALSE(com::CallMethod(button.get(), "PasteFace").ok());  // no picture on it
    host_->SetClipboardSource(nullptr);
    EXPECT_FALSE(com::CallMethod(button.get(), "PasteFace").ok());  // no clipboard at all
}

}  // namespace
}  // namespace outlook::test
