/*
 * Exercises the automation object model that the fixture's host exposes, using late-bound dispatch
 * calls: creating the application by name, resolving folders and items from hex entry identifiers,
 * reading and saving item bodies and busy status, deleting items, keeping folder settings across a
 * restart, adding Outlook bar shortcuts, and explorer events. Each test drives the model through
 * com::CallMethod, GetProperty, PutProperty and GetPath. It then checks the result against what
 * the host reports directly through CreateItem, CountItems and FolderIds. Event tests attach a
 * RecordingSink with Connect and set its react callback before the host action that fires the
 * events.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/class_registry.h"
#include "platform/com/connection_point.h"
#include "platform/outlook/object_model/hex_ids.h"
#include "platform/outlook/object_model/interfaces.h"
#include "tests/platform/outlook/outlook_fixture.h"

namespace outlook::test {
namespace {

using com::Variant;

// Wraps a 32-bit integer in a Variant so enumeration constants and counts can be compared with the
// integer Variants that properties return.
Variant Int(std::int32_t value) {
    return Variant(value);
}

// Each test gets a fresh host with the Outlook profile open and the Box store added.
class ObjectModel : public OutlookFixture {};

// Checks that the application is reachable by its registered name, that GetNamespace accepts
// "MAPI", and that unknown names fail with DISP_E_UNKNOWNNAME instead of a generic error.
TEST_F(ObjectModel, AutomationByNameReachesTheNamespaceAndRefusesUnknownMembers) {
    com::Ptr<com::IDispatch> app;
    ASSERT_EQ(com::CreateOleObject("Outlook.Application", &app), com::S_OK);
    EXPECT_TRUE(app.As<_Application>());
    auto ns = com::CallMethod(app.get(), "GetNamespace", {Variant("MAPI")}).Object();
    ASSERT_TRUE(ns);
    EXPECT_EQ(com::GetProperty(ns.get(), "Type").value, Variant("MAPI"));
    // Compares raw pointers, so Session must return the very object GetNamespace returned, not
    // merely an equal one.
    EXPECT_EQ(Get(app.get(), "Session").get(), ns.get());

    EXPECT_EQ(com::GetProperty(app.get(), "NoSuchMember").hr, com::DISP_E_UNKNOWNNAME);
    // ShowAsOutlookAB belongs to folders, so the namespace must not report it as a member.
    EXPECT_FALSE(com::HasMember(ns.get(), "ShowAsOutlookAB"));
    // Any namespace type other than "MAPI" is refused.
    EXPECT_FALSE(com::CallMethod(app.get(), "GetNamespace", {Variant("OTHER")}).ok());
}

TEST_F(ObjectModel, GetFolderFromIdAndGetItemFromIdTakeHexIdentifiers) {
    auto [contactsId, storeId] = FolderIds("Box/Contacts");
    mapi::Binary itemBytes;
    ASSERT_TRUE(
        host_->CreateItem("Box/Contacts", "contact", {{"subject", "Ann"}}, &itemBytes).ok());
    // The identifier is the hex form of the entry bytes CreateItem returned, which is the form
    // GetItemFromID takes.
    std::string itemId = BinToHex(itemBytes);
    // The lower-cased copy shows that hex parsing ignores letter case.
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // A second store yields a real store identifier that holds neither the contacts folder nor the
    // item.
    ASSERT_TRUE(host_->AddStore("Other").ok());
    auto otherStoreId = FolderIds("Other/Inbox").second;
    auto ns = Get(App(), "Session");

    struct Case {
        const char* what;
        const char* method;
        std::vector<Variant> params;
        bool found;
    };
    // The store argument is optional; an empty or missing store searches everywhere, and a wrong
    // store fails. Folder and item identifiers are not interchangeable. Malformed hex fails:
    // non-hex letters, an odd length (the folder id with its first character dropped), an empty
    // string or no argument.
    const Case cases[] = {
        {"folder", "GetFolderFromID", {Variant(contactsId)}, true},
        {"folder with store", "GetFolderFromID", {Variant(contactsId), Variant(storeId)}, true},
        {"folder, lower case", "GetFolderFromID", {Variant(lower(contactsId))}, true},
        {"folder with empty store", "GetFolderFromID", {Variant(contactsId), Variant("")}, true},
        {"folder, store left out",
         "GetFolderFromID",
         {Variant(contactsId), Variant::Missing()},
         true},
        {"item, store left out", "GetItemFromID", {Variant(itemId), Variant::Missing()}, true},
        {"item", "GetItemFromID", {Variant(itemId), Variant(storeId)}, true},
        {"item of another store", "GetItemFromID", {Variant(itemId), Variant(otherStoreId)}, false},
        {"folder of another store",
         "GetFolderFromID",
         {Variant(contactsId), Variant(otherStoreId)},
         false},
        {"item id as folder", "GetFolderFromID", {Variant(itemId)}, false},
        {"folder id as item", "GetItemFromID", {Variant(contactsId)}, false},
        {"not hex", "GetFolderFromID", {Variant("XYZ1")}, false},
        {"odd length", "GetFolderFromID", {Variant(contactsId.substr(1))}, false},
        {"empty", "GetItemFromID", {Variant("")}, false},
        {"no parameter", "GetItemFromID", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto params = c.params;
        auto result = com::CallMethod(ns.get(), c.method, params);
        // On a mismatch the HRESULT name is printed, so a failure shows why the call was refused.
        EXPECT_EQ(result.ok(), c.found) << com::HResultName(result.hr);
        if (c.found) {
            // A found folder must carry the contacts folder's id and a found item the item's id.
            auto expected = std::string(c.method) == "GetItemFromID" ? itemId : contactsId;
            EXPECT_EQ(com::GetProperty(result.Object().get(), "EntryID").value, Variant(expected));
            // A folder answers StoreID; for this item the property lookup is expected to fail.
            EXPECT_EQ(com::GetProperty(result.Object().get(), "StoreID").ok(),
                      std::string(c.method) == "GetFolderFromID");
        }
    }
}

// A body beyond what GetProps hands out is read through a stream; a short one as it is.
TEST_F(ObjectModel, ItemBodyReadsLongAndShortBodiesWhole) {
    // Numbered lines are appended until the body reaches at least 40000 bytes, so a truncated or
    // reordered read would show up as a mismatch.
    std::string longBody;
    for (int line = 0; longBody.size() < 40000; ++line)
        longBody += "line " + std::to_string(line) + " of a long note\r\n";
    // Four sizes: empty, five bytes, 16384 bytes of 'a', and the numbered body over 40000 bytes.
    const std::string bodies[] = {"", "short", std::string(16 * 1024, 'a'), longBody};
    auto ns = Get(App(), "Session");
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.size());
        mapi::Binary entry;
        ASSERT_TRUE(
            host_
                ->CreateItem("Box/Notes", "note",
                             {{"subject", "size " + std::to_string(body.size())}, {"body", body}},
                             &entry)
                .ok());
        // The item is opened by its id alone, with no store argument.
        auto item = com::CallMethod(ns.get(), "GetItemFromID", {Variant(BinToHex(entry))}).Object();
        ASSERT_TRUE(item);
        EXPECT_EQ(com::GetProperty(item.get(), "Body").value, Variant(body));
        // Written through automation and saved, it reads back whole from a fresh object.
        ASSERT_EQ(com::PutProperty(item.get(), "Body", Variant(body + "!")), com::S_OK);
        // Save is needed before a newly opened object sees the change, as the busy-status test
        // also shows.
        ASSERT_EQ(com::CallMethod(item.get(), "Save").hr, com::S_OK);
        // A new object is opened so the read comes from the store, not from the first object.
        auto again =
            com::CallMethod(ns.get(), "GetItemFromID", {Variant(BinToHex(entry))}).Object();
        ASSERT_TRUE(again);
        EXPECT_EQ(com::GetProperty(again.get(), "Body").value, Variant(body + "!"));
    }
}

// A first Delete moves the item to Deleted Items under the same id; a second Delete there removes
// it for good.
TEST_F(ObjectModel, DeleteMovesAnItemToDeletedItemsKeepingItsIdentifier) {
    mapi::Binary entry;
    ASSERT_TRUE(
        host_->CreateItem("Box/Calendar", "appointment", {{"subject", "Meeting"}}, &entry).ok());
    auto storeId = FolderIds("Box/Calendar").second;
    auto ns = Get(App(), "Session");
    auto item =
        com::CallMethod(ns.get(), "GetItemFromID", {Variant(BinToHex(entry)), Variant(storeId)})
            .Object();
    ASSERT_TRUE(item);
    ASSERT_EQ(com::CallMethod(item.get(), "Delete").hr, com::S_OK);
    EXPECT_FALSE(com::CallMethod(item.get(), "Save").ok());  // a deleted item answers nothing

    // CountItems overwrites count on each call, so one variable serves all three checks.
    std::size_t count = 0;
    ASSERT_TRUE(host_->CountItems("Box/Calendar", count).ok());
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(host_->CountItems("Box/Deleted Items", count).ok());
    EXPECT_EQ(count, 1u);
    // Still reachable under the same identifier, now in Deleted Items; deleting it there is final.
    auto moved = com::CallMethod(ns.get(), "GetItemFromID", {Variant(BinToHex(entry))}).Object();
    ASSERT_TRUE(moved);
    EXPECT_EQ(com::GetProperty(moved.get(), "Subject").value, Variant("Meeting"));
    ASSERT_EQ(com::CallMethod(moved.get(), "Delete").hr, com::S_OK);
    ASSERT_TRUE(host_->CountItems("Box/Deleted Items", count).ok());
    EXPECT_EQ(count, 0u);
    // After the final delete the identifier resolves to nothing.
    EXPECT_FALSE(com::CallMethod(ns.get(), "GetItemFromID", {Variant(BinToHex(entry))}).ok());
}

// BusyStatus exists only on appointments, reads olBusy until set, rejects an out-of-range value,
// and reaches other objects only after Save.
TEST_F(ObjectModel, BusyStatusIsAnAppointmentMemberThatSaveKeeps) {
    mapi::Binary appointment;
    mapi::Binary mail;
    ASSERT_TRUE(
        host_->CreateItem("Box/Calendar", "appointment", {{"subject", "A"}}, &appointment).ok());
    ASSERT_TRUE(host_->CreateItem("Box/Inbox", "mail", {{"subject", "M"}}, &mail).ok());
    auto ns = Get(App(), "Session");
    auto open = [&](const mapi::Binary& id) {
        return com::CallMethod(ns.get(), "GetItemFromID", {Variant(BinToHex(id))}).Object();
    };
    // A mail item must not report the appointment-only member.
    EXPECT_FALSE(com::HasMember(open(mail).get(), "BusyStatus"));

    auto item = open(appointment);
    EXPECT_EQ(com::GetProperty(item.get(), "BusyStatus").value, Int(olBusy));  // never set
    ASSERT_EQ(com::PutProperty(item.get(), "BusyStatus", Int(olFree)), com::S_OK);
    // The rejected put leaves the pending olFree in place, which is what Save stores below.
    EXPECT_NE(com::PutProperty(item.get(), "BusyStatus", Int(7)), com::S_OK);
    // A newly opened object reads the stored value, not the first object's unsaved change.
    EXPECT_EQ(com::GetProperty(open(appointment).get(), "BusyStatus").value,
              Int(olBusy));  // not saved yet
    ASSERT_EQ(com::CallMethod(item.get(), "Save").hr, com::S_OK);
    EXPECT_EQ(com::GetProperty(open(appointment).get(), "BusyStatus").value, Int(olFree));
}

// Folder address-book settings written through automation survive a host restart, and they stay
// specific to the folder they were set on.
TEST_F(ObjectModel, ShowAsOutlookABIsKeptInTheProfile) {
    auto [contactsId, storeId] = FolderIds("Box/Contacts");
    auto ns = Get(App(), "Session");
    auto folder =
        com::CallMethod(ns.get(), "GetFolderFromID", {Variant(contactsId), Variant(storeId)})
            .Object();
    ASSERT_TRUE(folder);
    EXPECT_EQ(com::GetProperty(folder.get(), "ShowAsOutlookAB").value, Variant(false));
    // Until it is set, AddressBookName reads as the folder's display name.
    EXPECT_EQ(com::GetProperty(folder.get(), "AddressBookName").value, Variant("Contacts"));
    ASSERT_EQ(com::PutProperty(folder.get(), "AddressBookName", "Box.Contacts"), com::S_OK);
    ASSERT_EQ(com::PutProperty(folder.get(), "ShowAsOutlookAB", true), com::S_OK);
    // The test's references are dropped so no object of the old host is still held when Restart
    // destroys that host.
    folder = nullptr;
    ns = nullptr;

    // Restart builds a new host on the same directory and reopens the profile; the store is not
    // added again.
    Restart();
    ns = Get(App(), "Session");
    // The folder is looked up without a store id this time.
    folder = com::CallMethod(ns.get(), "GetFolderFromID", {Variant(contactsId)}).Object();
    EXPECT_EQ(com::GetProperty(folder.get(), "ShowAsOutlookAB").value, Variant(true));
    EXPECT_EQ(com::GetProperty(folder.get(), "AddressBookName").value, Variant("Box.Contacts"));
    auto other =
        com::CallMethod(ns.get(), "GetFolderFromID", {Variant(FolderIds("Box/Inbox").first)})
            .Object();
    EXPECT_EQ(com::GetProperty(other.get(), "ShowAsOutlookAB").value, Variant(false));
}

// Walks Panes, the "OutlookBar" pane, its groups and the "Outlook Shortcuts" group down to a
// shortcut collection that starts empty.
TEST_F(ObjectModel, OutlookBarShortcutsAddCountAndTarget) {
    auto shortcuts = Get(App(), "ActiveExplorer.Panes");
    shortcuts = com::GetProperty(shortcuts.get(), "Item", {Variant("OutlookBar")}).Object();
    shortcuts = Get(shortcuts.get(), "Contents.Groups");
    shortcuts = com::GetProperty(shortcuts.get(), "Item", {Variant("Outlook Shortcuts")}).Object();
    shortcuts = Get(shortcuts.get(), "Shortcuts");
    ASSERT_TRUE(shortcuts);
    EXPECT_EQ(com::GetProperty(shortcuts.get(), "Count").value, Int(0));

    // FolderIds of "Box" gives the store's top folder and the store itself.
    auto [topId, storeId] = FolderIds("Box");
    auto folder = com::CallMethod(Get(App(), "Session").get(), "GetFolderFromID",
                                  {Variant(topId), Variant(storeId)})
                      .Object();
    auto shortcut =
        com::CallMethod(shortcuts.get(), "Add", {Variant(folder), Variant("IMAP4 Server"), Int(0)})
            .Object();
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(com::GetProperty(shortcuts.get(), "Count").value, Int(1));
    // Item is 1-based: index 1 is the new shortcut and index 2, past Count, fails.
    auto first = com::GetProperty(shortcuts.get(), "Item", {Int(1)}).Object();
    EXPECT_EQ(com::GetProperty(first.get(), "Name").value, Variant("IMAP4 Server"));
    EXPECT_EQ(com::GetPath(first.get(), "Target.EntryID").value, Variant(topId));
    EXPECT_EQ(com::GetPath(first.get(), "Target.StoreID").value, Variant(storeId));
    EXPECT_FALSE(com::GetProperty(shortcuts.get(), "Item", {Int(2)}).ok());

    ASSERT_TRUE(com::HasMember(shortcut.get(), "SetIcon"));
    // The file holds only four bytes; the test tells apart only an existing path and a missing
    // one.
    auto icon = root_ / "logo.ico";
    std::ofstream(icon, std::ios::binary) << "ICON";
    EXPECT_EQ(com::CallMethod(shortcut.get(), "SetIcon", {Variant(icon.string())}).hr, com::S_OK);
    EXPECT_FALSE(
        com::CallMethod(shortcut.get(), "SetIcon", {Variant((root_ / "none.ico").string())}).ok());
    // Add fails when its first argument is a string instead of a folder object.
    EXPECT_FALSE(
        com::CallMethod(shortcuts.get(), "Add", {Variant("not a folder"), Variant("x")}).ok());
}

// ShowFolder fires BeforeFolderSwitch with the target folder and a false Cancel flag, then
// FolderSwitch. If a sink sets Cancel, ShowFolder fails and the current folder stays.
TEST_F(ObjectModel, ExplorerFiresFolderSwitchEventsAndACancelKeepsTheFolder) {
    auto explorer = Get(App(), "ActiveExplorer");
    auto sink = com::MakeObject<RecordingSink>();
    // A nonzero cookie means the sink is connected.
    ASSERT_NE(Connect(explorer.get(), DIID_ExplorerEvents, sink.get()), 0u);

    ASSERT_TRUE(host_->ShowFolder("Box/Contacts").ok());
    ASSERT_EQ(sink->events.size(), 2u);
    EXPECT_EQ(sink->events[0].id, DISPID_ExplorerBeforeFolderSwitch);
    // The first parameter is the target folder's dispatch pointer.
    EXPECT_EQ(com::GetProperty(sink->events[0].params[0].ToDispatch()->get(), "Name").value,
              Variant("Contacts"));
    EXPECT_EQ(sink->events[0].params[1], Variant(false));
    EXPECT_EQ(sink->events[1].id, DISPID_ExplorerFolderSwitch);

    // The sink writes true into the Cancel slot of the parameter array it was given, which is how
    // the host reads the veto back.
    sink->react = [](com::DISPID id, std::span<Variant> params) {
        if (id == DISPID_ExplorerBeforeFolderSwitch) params[1] = true;
    };
    EXPECT_FALSE(host_->ShowFolder("Box/Inbox").ok());
    EXPECT_EQ(com::GetPath(explorer.get(), "CurrentFolder.Name").value, Variant("Contacts"));
}

// The sink releases the test's only explorer reference while handling Close. The host must survive
// that, then report no active explorer and refuse a second close.
TEST_F(ObjectModel, CloseEventToleratesTheSinkDroppingTheExplorer) {
    auto explorer = Get(App(), "ActiveExplorer");
    auto sink = com::MakeObject<RecordingSink>();
    ASSERT_NE(Connect(explorer.get(), DIID_ExplorerEvents, sink.get()), 0u);
    sink->react = [&](com::DISPID id, std::span<Variant>) {
        if (id == DISPID_ExplorerClose) explorer = nullptr;  // what the plug-in does in Close
    };
    ASSERT_TRUE(host_->CloseExplorer().ok());
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].id, DISPID_ExplorerClose);
    EXPECT_FALSE(explorer);
    // The property read itself still succeeds, but it yields an empty object.
    auto active = com::GetProperty(App(), "ActiveExplorer");
    ASSERT_TRUE(active.ok());
    EXPECT_FALSE(active.Object());
    EXPECT_FALSE(host_->CloseExplorer().ok());
}

}  // namespace
}  // namespace outlook::test
