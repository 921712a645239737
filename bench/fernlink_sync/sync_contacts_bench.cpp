// Folder synchronisation of a contacts folder against gwserver on 127.0.0.1, side by side with the
// tools users pick for bulk IMAP: mbsync pulling the same messages into a Maildir, and a plain
// Python imaplib APPEND loop pushing the same message texts. For each size (5,000 and 10,000 by
// default):
//   upload    Alice's folder of N contacts to an empty server folder (first synchronisation);
//   download  the same folder into Bob's store (Bob has rights on Alice's folder);
//   resync    Bob's folder again with nothing changed on either side;
//   mbsync    pulls Alice's server folder into an empty Maildir;
//   append    imaplib appends the N message texts the upload produced to a new mailbox.
// Then a table of seconds, items/s and the ratios against the goals. Run by hand:
//   cmake --build build --target bench_sync_contacts && build/bin/bench_sync_contacts [N...]
// With --sync-only the two references are left out (for profiling the engine alone).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fernlink/diag/uDebugLog.h"
#include "fernlink/imap/uIMAPLibrary.h"
#include "fernlink/imap/uIMAPMailbox.h"
#include "fernlink/imap/uIMAPMailboxes.h"
#include "fernlink/imap/uIMAPSession.h"
#include "fernlink/imap/uObjectsFolderUser.h"
#include "fernlink/imap/uObjectsSilentProgress.h"
#include "fernlink/sync/uSyncMessages.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/tags.h"
#include "platform/outlook/host/host.h"
#include "platform/outlook/host/item_fields.h"
#include "tests/gwserver/gwserver_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

namespace {

namespace fs = std::filesystem;
using namespace fernlink;
using Clock = std::chrono::steady_clock;

constexpr const char* kAlicePassword = "secret";
constexpr const char* kBobPassword = "secret2";

constexpr mapi::PropTag PR_BUSINESS_TELEPHONE_NUMBER = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A08);
constexpr mapi::PropTag PR_MOBILE_TELEPHONE_NUMBER = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A1C);
constexpr mapi::PropTag PR_STREET_ADDRESS = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A29);
constexpr mapi::PropTag PR_LOCALITY = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A27);
constexpr mapi::PropTag PR_POSTAL_CODE = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A2A);
constexpr mapi::PropTag PR_COUNTRY = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A26);
constexpr mapi::PropTag PR_TITLE = mapi::PROP_TAG(mapi::PT_STRING8, 0x3A17);

void Check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A contact as people keep them: name, company, title, e-mail, two phones, a postal address and a
// few lines of notes; names and numbers vary with n.
void FillContact(mapi::IMessage* message, int n) {
    static const char* given[] = {"Anna",  "Ben",  "Clara", "David", "Eva",   "Frank",
                                  "Greta", "Hugo", "Ida",   "Jonas", "Karin", "Lukas"};
    static const char* surnames[] = {"Andersen", "Berger",    "Castillo", "Dubois", "Eriksson",
                                     "Fischer",  "Garcia",    "Hansen",   "Ivanov", "Jensen",
                                     "Keller",   "Lindqvist", "Moreau"};
    static const char* towns[] = {"Hamburg", "Lyon", "Malmo", "Porto", "Ghent", "Bergen", "Graz"};
    const std::string first = given[n % 12];
    const std::string last = std::string(surnames[(n / 12) % 13]) + std::to_string(n);
    const std::string company = "Company " + std::to_string(n % 97) + " Ltd";
    outlook::ItemFields fields{
        {"class", "IPM.Contact"},
        {"subject", first + " " + last},
        {"name", first + " " + last},
        {"given", first},
        {"surname", last},
        {"company", company},
        {"email", first + "." + last + "@example" + std::to_string(n % 31) + ".com"},
        {"body", "Met at the trade fair in " + std::string(towns[n % 7]) + ".\r\n" +
                     "Prefers calls in the morning; send the catalogue every spring.\r\n" +
                     "Account number " + std::to_string(100000 + n * 7) + ".\r\n"},
    };
    std::string error;
    Check(com::Succeeded(outlook::ApplyItemFields(message, fields, &error)), error);
    const std::string phone = "+49 40 " + std::to_string(1000000 + n * 13);
    const mapi::PropValues more{
        mapi::String8Prop(PR_BUSINESS_TELEPHONE_NUMBER, phone),
        mapi::String8Prop(PR_MOBILE_TELEPHONE_NUMBER, "+49 170 " + std::to_string(2000000 + n)),
        mapi::String8Prop(PR_STREET_ADDRESS, std::to_string(1 + n % 200) + " Harbour Street"),
        mapi::String8Prop(PR_LOCALITY, towns[n % 7]),
        mapi::String8Prop(PR_POSTAL_CODE, std::to_string(20000 + n % 9000)),
        mapi::String8Prop(PR_COUNTRY, "Germany"),
        mapi::String8Prop(PR_TITLE, n % 3 ? "Buyer" : "Sales Manager"),
    };
    Check(com::Succeeded(message->SetProps(more, nullptr)), "SetProps");
}

// The bench's world for one size: gwserver with alice (owning "Contacts") and bob, a headless host
// with the stores "Alice" and "Bob", the plug-in log and the IMAP library.
class World {
public:
    explicit World(int items) : items_(items) {
        server_.AddUser("alice", kAlicePassword, "Alice Example", "example.com");
        server_.AddUser("bob", kBobPassword, "Bob Builder", "example.com");
        server_.AddMailbox("alice", "Contacts", "IPF.Contact");
        server_.Start();
        host_ = std::make_unique<outlook::Host>(root_.path());
        Check(host_->OpenProfile("Bench").ok(), "OpenProfile");
        Check(host_->AddStore("Alice").ok(), "AddStore Alice");
        Check(host_->AddStore("Bob").ok(), "AddStore Bob");
        StartLog();
        InitializeIMAP(fl::test::BuiltLibrary(kIMAPLibraryFileName).parent_path());
        Check(IMAPLibrary() != nullptr, "no IMAP library");
    }
    ~World() {
        FinalizeIMAP();
        EndLog();
        host_.reset();
    }

    void FillAlice() {
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        Check(host_->OpenFolder("Alice/Contacts", store, folder).ok(), "open Alice/Contacts");
        for (int n = 0; n < items_; ++n) {
            com::Ptr<mapi::IMessage> message;
            Check(folder->CreateMessage(nullptr, 0, message) == com::codes::S_OK, "CreateMessage");
            FillContact(message.get(), n);
            Check(com::Succeeded(message->SaveChanges(0)), "SaveChanges");
        }
    }

    void Grant(const std::string& who, const std::string& rights) {
        auto box = Connected("alice", "");
        Check(box->SetACL("Contacts", who, ParseRights(rights)), "SetACL");
    }

    // One synchronisation of the host folder; throws when it reported errors.
    void Sync(const std::string& path, const std::string& user, const std::string& remote) {
        com::Ptr<mapi::IMsgStore> store;
        com::Ptr<mapi::IMAPIFolder> folder;
        Check(host_->OpenFolder(path, store, folder).ok(), "open " + path);
        auto account = Connected(user, "");
        Check(account->ListFolders(), "ListFolders");
        account->Disconnect();
        std::vector<std::string> errors;
        SyncFolderMessages(store.get(), folder.get(), errors, &progress_, *account, remote);
        for (const auto& e : errors)
            std::cerr << "sync error: " << e << "\n";
        Check(errors.empty(), "synchronisation of " + path + " reported errors");
    }

    std::size_t Count(const std::string& path) {
        std::size_t count = 0;
        Check(host_->CountItems(path, count).ok(), "CountItems");
        return count;
    }

    std::uint16_t Port() const { return server_.Port(); }
    const fs::path& Dir() const { return root_.path(); }

private:
    std::unique_ptr<TIMAPMailbox> Connected(const std::string& user, const std::string& folder) {
        auto box = std::make_unique<TIMAPMailbox>("127.0.0.1", server_.Port(), user,
                                                  user == "alice" ? kAlicePassword : kBobPassword,
                                                  false, folder);
        Check(box->Connect(false), "Connect: " + IMAPMailboxes()->ErrorText());
        return box;
    }

    int items_;
    gw::test::GwServerProcess server_;
    fl::test::TempDir root_;
    std::unique_ptr<outlook::Host> host_;
    TSilentProgress progress_;
};

// mbsync pulls alice's Contacts into an empty Maildir; the seconds it took.
double RunMbsync(std::uint16_t port, const fs::path& dir, int items) {
    fs::create_directories(dir / "mail");
    const auto config = dir / "mbsyncrc";
    std::ofstream(config) << "IMAPAccount gw\nHost 127.0.0.1\nPort " << port
                          << "\nUser alice\nPass " << kAlicePassword
                          << "\nSSLType None\nAuthMechs LOGIN\n\n"
                          << "IMAPStore remote\nAccount gw\n\n"
                          << "MaildirStore local\nPath " << (dir / "mail").string() << "/\n"
                          << "Inbox " << (dir / "mail" / "INBOX").string() << "\n\n"
                          << "Channel pull\nFar :remote:\nNear :local:\nPatterns Contacts\n"
                          << "Create Near\nSync Pull\nSyncState *\n";
    std::string output;
    const auto start = Clock::now();
    const int status = gw::test::RunProgram({"mbsync", "-c", config.string(), "pull"}, "", &output);
    const double seconds = Seconds(start);
    Check(status == 0, "mbsync failed: " + output);
    std::size_t files = 0;
    for (const char* sub : {"new", "cur"}) {
        std::error_code ec;
        for (auto it = fs::directory_iterator(dir / "mail" / "Contacts" / sub, ec);
             it != fs::directory_iterator(); ++it)
            ++files;
    }
    Check(files == static_cast<std::size_t>(items),
          "mbsync pulled " + std::to_string(files) + " messages");
    return seconds;
}

// The Python append loop: it reads the message texts of alice's Contacts first, then appends them
// one by one to a new mailbox and prints the seconds of the loop alone.
double RunAppendLoop(std::uint16_t port, int items) {
    const fs::path script = fs::path(FL_BENCH_SOURCE_DIR) / "append_loop.py";
    std::string output;
    const int status = gw::test::RunProgram(
        {"python3", script.string(), "127.0.0.1", std::to_string(port), "alice", kAlicePassword,
         "Contacts", "AppendBench", std::to_string(items)},
        "", &output);
    Check(status == 0, "append loop failed: " + output);
    return std::stod(output);
}

struct Figures {
    int items = 0;
    double upload = 0, download = 0, resync = 0, resyncAlice = 0, mbsync = 0, append = 0;
};

Figures Measure(int items, bool references) {
    Figures f;
    f.items = items;
    World world(items);
    world.FillAlice();
    world.Grant("bob", "lrswid");

    auto start = Clock::now();
    world.Sync("Alice/Contacts", "alice", "Contacts");
    f.upload = Seconds(start);

    start = Clock::now();
    world.Sync("Bob/Contacts", "bob", "user/alice/Contacts");
    f.download = Seconds(start);
    Check(world.Count("Bob/Contacts") == static_cast<std::size_t>(items),
          "Bob's folder holds " + std::to_string(world.Count("Bob/Contacts")) + " items");

    start = Clock::now();
    world.Sync("Bob/Contacts", "bob", "user/alice/Contacts");
    f.resync = Seconds(start);

    start = Clock::now();
    world.Sync("Alice/Contacts", "alice", "Contacts");
    f.resyncAlice = Seconds(start);

    if (references) {
        f.mbsync = RunMbsync(world.Port(), world.Dir() / "mbsync", items);
        f.append = RunAppendLoop(world.Port(), items);
    }
    return f;
}

void Row(const char* what, double seconds, int items) {
    std::printf("  %-34s %8.2f s %9.0f items/s\n", what, seconds, items / seconds);
}

void Goal(const char* what, double value, double limit) {
    std::printf("  %-50s %6.2f (goal <= %.2f) %s\n", what, value, limit,
                value <= limit ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (!getenv("FL_BIN_DIR")) {
        const auto self = fs::read_symlink("/proc/self/exe").parent_path();
        setenv("FL_BIN_DIR", self.c_str(), 1);
    }
    std::vector<int> sizes;
    bool references = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sync-only")
            references = false;
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) sizes = {5000, 10000};

    std::vector<Figures> all;
    try {
        for (int items : sizes) {
            std::cerr << "measuring " << items << " contacts...\n";
            all.push_back(Measure(items, references));
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_sync_contacts: " << e.what() << "\n";
        return 1;
    }

    for (const Figures& f : all) {
        std::printf("\n%d contacts\n", f.items);
        Row("upload (Alice, first sync)", f.upload, f.items);
        Row("download (Bob, first sync)", f.download, f.items);
        Row("resync, no changes (Bob)", f.resync, f.items);
        Row("resync, no changes (Alice)", f.resyncAlice, f.items);
        if (references) {
            Row("mbsync pull into a Maildir", f.mbsync, f.items);
            Row("imaplib APPEND loop", f.append, f.items);
            Goal("download / mbsync", f.download / f.mbsync, 2.0);
            Goal("upload / append loop", f.upload / f.append, 2.0);
        }
        Goal("resync (Bob) / download", f.resync / f.download, 0.1);
        Goal("resync (Alice) / download", f.resyncAlice / f.download, 0.1);
    }
    for (std::size_t i = 1; i < all.size(); ++i) {
        const Figures& a = all[0];
        const Figures& b = all[i];
        const double scale = static_cast<double>(b.items) / a.items;
        std::printf("\nscaling %d -> %d (goal: about %.0fx)\n", a.items, b.items, scale);
        std::printf("  %-34s %6.2fx\n", "upload", b.upload / a.upload);
        std::printf("  %-34s %6.2fx\n", "download", b.download / a.download);
        std::printf("  %-34s %6.2fx\n", "resync (Bob)", b.resync / a.resync);
        if (references) {
            std::printf("  %-34s %6.2fx\n", "mbsync", b.mbsync / a.mbsync);
            std::printf("  %-34s %6.2fx\n", "append loop", b.append / a.append);
        }
    }
    return 0;
}
