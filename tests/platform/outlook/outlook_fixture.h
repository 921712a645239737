#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/com/late_bound.h"
#include "platform/outlook/host/host.h"
#include "tests/support/temp_dir.h"

namespace outlook::test {

// A host with profile "Outlook" and one personal-folders store "Box".
class OutlookFixture : public ::testing::Test {
protected:
    void SetUp() override { Start(); }

    void Start() {
        host_ = std::make_unique<Host>(root_.path());
        auto status = host_->OpenProfile("Outlook");
        ASSERT_TRUE(status.ok()) << status.error;
        if (!storeAdded_) {
            status = host_->AddStore("Box");
            ASSERT_TRUE(status.ok()) << status.error;
            storeAdded_ = true;
        }
    }
    void Restart() {
        host_.reset();
        Start();
    }

    com::IDispatch* App() { return host_->App().get(); }
    com::Ptr<com::IDispatch> Get(com::IDispatch* object, std::string_view path) {
        auto result = com::GetPath(object, path);
        EXPECT_TRUE(result.ok()) << path << ": " << com::HResultName(result.hr);
        return result.Object();
    }
    // The hex identifiers of a folder and of its store.
    std::pair<std::string, std::string> FolderIds(std::string_view path);

    fl::test::TempDir root_;
    std::unique_ptr<Host> host_;
    bool storeAdded_ = false;
};

// An event sink that records what it gets and runs a reaction to each event.
class RecordingSink : public com::Object<com::IDispatch> {
public:
    struct Event {
        com::DISPID id;
        std::vector<com::Variant> params;  // as received
    };
    HRESULT GetIDsOfNames(std::string_view, com::DISPID*) override {
        return com::DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(com::DISPID id, com::WORD, std::span<com::Variant> params,
                   com::Variant*) override {
        events.push_back({id, {params.begin(), params.end()}});
        if (react) react(id, params);
        return com::S_OK;
    }
    std::vector<Event> events;
    std::function<void(com::DISPID, std::span<com::Variant>)> react;
};

// Connects `sink` to the events `iid` of `source`; the connection's cookie, 0 when it failed.
com::DWORD Connect(com::IDispatch* source, const com::IID& iid, RecordingSink* sink);

}  // namespace outlook::test
