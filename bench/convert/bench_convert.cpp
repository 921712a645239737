// Items to text and back, per item: a typical contact and a 200 KB mail with attachments.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fernlink/convert/uImport.h"
#include "platform/mapi/flags.h"
#include "platform/mapi/imapi_folder.h"
#include "platform/mapi/imsg_store.h"
#include "platform/mapi/named_prop.h"
#include "platform/mapi/pst/pst_provider.h"
#include "platform/mapi/tags.h"

namespace {

using namespace mapi;

// A desktop root and a store of their own, removed at exit.
struct Setup {
    Setup() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fl-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        setenv("FERNLINK_DESKTOP_ROOT", root.c_str(), 1);
        const auto path = root / "bench.pst";
        if (pst::CreateStore(path, "Bench") != S_OK ||
            pst::OpenStore(path, MDB_WRITE, pst::kPersonalFoldersProviderUid, store) != S_OK)
            std::abort();
        ULONG type = 0;
        com::Ptr<com::IUnknown> rootFolder;
        if (store->OpenEntry({}, nullptr, MAPI_BEST_ACCESS, type, rootFolder) != S_OK ||
            rootFolder.As<IMAPIFolder>()->CreateFolder(FOLDER_GENERIC, "Items", {}, nullptr, 0,
                                                       folder) != S_OK)
            std::abort();
    }
    ~Setup() {
        folder = {};
        store = {};
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    com::Ptr<IMessage> NewMessage() const {
        com::Ptr<IMessage> message;
        if (folder->CreateMessage(nullptr, 0, message) != S_OK) std::abort();
        return message;
    }
    std::filesystem::path root;
    com::Ptr<IMsgStore> store;
    com::Ptr<IMAPIFolder> folder;
};

Setup& Env() {
    static Setup setup;
    return setup;
}

PropTag Named(IMessage* item, const com::GUID& set, std::int32_t id, ULONG type) {
    PropTagArray tags;
    (void)item->GetIDsFromNames({NamedId(set, id)}, MAPI_CREATE, tags);
    return CHANGE_PROP_TYPE(tags.at(0), type);
}

com::Ptr<IMessage> Contact() {
    auto item = Env().NewMessage();
    IMessage* m = item.get();
    (void)m->SetProps(
        {String8Prop(PR_MESSAGE_CLASS, "IPM.Contact"), String8Prop(PR_SUBJECT, "Ann Example"),
         String8Prop(PR_BODY, "Met at the conference.\r\nPrefers mail."),
         String8Prop(PROP_TAG(PT_STRING8, 0x3A06), "Ann"),
         String8Prop(PROP_TAG(PT_STRING8, 0x3A11), "Example"),
         String8Prop(PROP_TAG(PT_STRING8, 0x3A08), "+49 30 1234567"),
         String8Prop(PROP_TAG(PT_STRING8, 0x3A16), "Example Ltd"),
         String8Prop(Named(m, PSETID_Address, 0x8083, PT_STRING8), "ann@example.org"),
         String8Prop(Named(m, PSETID_Address, 0x8084, PT_STRING8), "Ann Example"),
         String8Prop(Named(m, PSETID_Address, 0x801A, PT_STRING8), "1 Main St\r\nBerlin")},
        nullptr);
    (void)m->SaveChanges(KEEP_OPEN_READWRITE);
    return item;
}

com::Ptr<IMessage> Mail200K() {
    auto item = Env().NewMessage();
    IMessage* m = item.get();
    std::string body;
    while (body.size() < 8000)
        body += "A line of the mail body, as people write them.\r\n";
    (void)m->SetProps({String8Prop(PR_MESSAGE_CLASS, "IPM.Note"), String8Prop(PR_SUBJECT, "Report"),
                       String8Prop(PR_BODY, body), String8Prop(PR_SENDER_NAME, "Bob"),
                       String8Prop(PR_SENDER_EMAIL_ADDRESS, "bob@example.org")},
                      nullptr);
    (void)m->ModifyRecipients(MODRECIP_ADD, {{String8Prop(PR_DISPLAY_NAME, "Ann"),
                                              String8Prop(PR_EMAIL_ADDRESS, "ann@example.org"),
                                              LongProp(PR_RECIPIENT_TYPE, MAPI_TO)}});
    for (int i = 0; i < 3; ++i) {
        Binary data(64 * 1024);
        for (std::size_t j = 0; j < data.size(); ++j)
            data[j] = static_cast<std::uint8_t>((j * 31 + i) ^ (j >> 7));
        ULONG number = 0;
        com::Ptr<IAttach> attach;
        (void)m->CreateAttach(nullptr, 0, number, attach);
        (void)attach->SetProps({LongProp(PR_ATTACH_METHOD, ATTACH_BY_VALUE),
                                String8Prop(PR_ATTACH_LONG_FILENAME, "part" + std::to_string(i)),
                                BinaryProp(PR_ATTACH_DATA_BIN, std::move(data))},
                               nullptr);
        (void)attach->SaveChanges(0);
    }
    (void)m->SaveChanges(KEEP_OPEN_READWRITE);
    return item;
}

std::string ToText(IMessage* item) {
    fernlink::TMsgImport convert;
    mime::TIdMessage msg;
    std::string text;
    if (!convert.ItemToMessage(item, msg).ok() || !convert.MessageToText(msg, text).ok())
        std::abort();
    return text;
}

void ItemToText(benchmark::State& state, com::Ptr<IMessage> (*make)()) {
    auto item = make();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = ToText(item.get());
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void TextToItem(benchmark::State& state, com::Ptr<IMessage> (*make)()) {
    const std::string text = ToText(make().get());
    for (auto _ : state) {
        auto item = Env().NewMessage();
        fernlink::TMsgImport convert;
        mime::TIdMessage msg;
        if (!convert.TextToMessage(text, msg).ok() ||
            !convert.MessageToItem(msg, item.get(), true).ok())
            std::abort();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(ItemToText, Contact, Contact)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TextToItem, Contact, Contact)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ItemToText, Mail200K, Mail200K)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(TextToItem, Mail200K, Mail200K)->Unit(benchmark::kMicrosecond);

}  // namespace
