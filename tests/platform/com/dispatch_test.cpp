#include <gtest/gtest.h>

#include "platform/com/connection_point.h"
#include "platform/com/dispatch_members.h"
#include "platform/com/late_bound.h"

namespace com {
namespace {

constexpr IID kEvents{0x12345678, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}};

// An object with a read/write property, a read-only one, an indexed one and a method; it fires
// events through one connection point.
class Counter : public DispatchObject<IDispatch, IConnectionPointContainer> {
public:
    Counter() : events_(MakeObject<ConnectionPoint>(kEvents)) {
        members()
            .Property(
                "Value",
                [this](std::span<Variant>, Variant& out) {
                    out = value_;
                    return S_OK;
                },
                [this](std::span<Variant>, const Variant& v) {
                    auto n = v.ToInt32();
                    if (!n) return DISP_E_TYPEMISMATCH;
                    value_ = *n;
                    return S_OK;
                })
            .Property("Name",
                      [](std::span<Variant>, Variant& out) {
                          out = "counter";
                          return S_OK;
                      })
            .Property("Item",
                      [](std::span<Variant> params, Variant& out) {
                          auto i = Int32Param(params, 0);
                          if (!i) return DISP_E_BADPARAMCOUNT;
                          out = *i * 10;
                          return S_OK;
                      })
            .Method("Bump", [this](std::span<Variant> params, Variant& out) {
                value_ += Int32Param(params, 0).value_or(1);
                Variant args[] = {Variant(value_), Variant(false)};
                events_->Fire(7, args);
                out = args[1];  // what the sinks left in the in/out flag
                return S_OK;
            });
    }

    HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) override {
        if (point == nullptr) return E_POINTER;
        *point = nullptr;
        if (iid != kEvents) return CONNECT_E_NOCONNECTION;
        events_->AddRef();
        *point = events_.get();
        return S_OK;
    }

private:
    Ptr<ConnectionPoint> events_;
    std::int32_t value_ = 0;
};

// Records events; sets the in/out flag (parameter 1) when told to, and may unadvise itself.
class Sink : public Object<IDispatch> {
public:
    HRESULT GetIDsOfNames(std::string_view, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID id, WORD, std::span<Variant> params, Variant*) override {
        seen.push_back({id, params.empty() ? Variant() : params[0]});
        if (setFlag && params.size() > 1) params[1] = true;
        if (onEvent) onEvent();
        return S_OK;
    }
    std::vector<std::pair<DISPID, Variant>> seen;
    bool setFlag = false;
    std::function<void()> onEvent;
};

Ptr<IConnectionPoint> PointOf(const Ptr<Counter>& counter) {
    auto container = Ptr<IDispatch>(counter).As<IConnectionPointContainer>();
    IConnectionPoint* raw = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(kEvents, &raw), S_OK);
    return Ptr<IConnectionPoint>::Adopt(raw);
}

TEST(LateBound, CallsMembersByNameIgnoringLetterCase) {
    auto counter = MakeObject<Counter>();
    IDispatch* object = counter.get();
    EXPECT_EQ(PutProperty(object, "value", std::int32_t{5}), S_OK);
    EXPECT_EQ(GetProperty(object, "VALUE").value, Variant(std::int32_t{5}));
    EXPECT_EQ(GetProperty(object, "Item", {Variant(std::int32_t{3})}).value,
              Variant(std::int32_t{30}));
    EXPECT_TRUE(CallMethod(object, "Bump", {Variant(std::int32_t{2})}).ok());
    EXPECT_EQ(GetProperty(object, "Value").value, Variant(std::int32_t{7}));
    EXPECT_TRUE(HasMember(object, "bump"));
}

TEST(LateBound, ReportsWhatCannotBeCalled) {
    auto counter = MakeObject<Counter>();
    IDispatch* object = counter.get();
    struct Case {
        const char* what;
        HRESULT got;
        HRESULT expected;
    };
    const Case cases[] = {
        {"missing member", GetProperty(object, "Missing").hr, DISP_E_UNKNOWNNAME},
        {"put of a read-only property", PutProperty(object, "Name", "x"), DISP_E_MEMBERNOTFOUND},
        {"put of an unfit value", PutProperty(object, "Value", "seven"), DISP_E_TYPEMISMATCH},
        {"null object", GetProperty(nullptr, "Value").hr, E_POINTER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got, c.expected);
    }
    DISPID id = 0;
    EXPECT_EQ(object->GetIDsOfNames("Missing", &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    EXPECT_FALSE(HasMember(object, "Missing"));
    EXPECT_EQ(object->Invoke(999, DISPATCH_METHOD, {}, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST(LateBound, GetPathFollowsPropertiesAndStopsAtTheFirstFailure) {
    auto counter = MakeObject<Counter>();
    EXPECT_EQ(GetPath(counter.get(), "Name").value, Variant("counter"));
    EXPECT_EQ(GetPath(counter.get(), "Nope.Name").hr, DISP_E_UNKNOWNNAME);
    EXPECT_EQ(GetPath(counter.get(), "Name.Length").hr, E_POINTER);  // a string has no members
}

TEST(ConnectionPoint, DeliversEventsWithParametersTheSinkCanWrite) {
    auto counter = MakeObject<Counter>();
    auto point = PointOf(counter);
    auto quiet = MakeObject<Sink>();
    auto setter = MakeObject<Sink>();
    setter->setFlag = true;
    DWORD quietCookie = 0;
    DWORD setterCookie = 0;
    ASSERT_EQ(point->Advise(quiet.get(), &quietCookie), S_OK);
    ASSERT_EQ(point->Advise(setter.get(), &setterCookie), S_OK);
    EXPECT_NE(quietCookie, setterCookie);

    auto result = CallMethod(counter.get(), "Bump", {});
    EXPECT_EQ(result.value, Variant(true));  // the second sink's write reached the source
    ASSERT_EQ(quiet->seen.size(), 1u);
    EXPECT_EQ(quiet->seen[0].first, 7);
    EXPECT_EQ(quiet->seen[0].second, Variant(std::int32_t{1}));

    ASSERT_EQ(point->Unadvise(setterCookie), S_OK);
    EXPECT_EQ(point->Unadvise(setterCookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(CallMethod(counter.get(), "Bump", {}).value, Variant(false));
    EXPECT_EQ(setter->seen.size(), 1u);
    EXPECT_EQ(quiet->seen.size(), 2u);
}

TEST(ConnectionPoint, ToleratesASinkThatUnadvisesItselfAndOthersDuringAnEvent) {
    auto counter = MakeObject<Counter>();
    auto point = PointOf(counter);
    auto first = MakeObject<Sink>();
    auto second = MakeObject<Sink>();
    DWORD firstCookie = 0;
    DWORD secondCookie = 0;
    ASSERT_EQ(point->Advise(first.get(), &firstCookie), S_OK);
    ASSERT_EQ(point->Advise(second.get(), &secondCookie), S_OK);
    Ptr<IConnectionPoint> held = point;
    first->onEvent = [&] {
        (void)held->Unadvise(secondCookie);  // the later sink must not be called any more
        (void)held->Unadvise(firstCookie);
        held = nullptr;
        point = nullptr;
        counter = nullptr;  // the source's last reference outside the call
    };
    Ptr<IDispatch> caller(counter);
    EXPECT_TRUE(CallMethod(caller.get(), "Bump", {}).ok());
    EXPECT_EQ(first->seen.size(), 1u);
    EXPECT_TRUE(second->seen.empty());
}

TEST(ConnectionPoint, RefusesASinkWithoutIDispatchAndAnUnknownEventInterface) {
    auto counter = MakeObject<Counter>();
    auto point = PointOf(counter);
    auto notASink = MakeObject<ConnectionPoint>(kEvents);  // an IUnknown that is no IDispatch
    DWORD cookie = 5;
    EXPECT_EQ(point->Advise(notASink.get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    auto container = Ptr<IDispatch>(counter).As<IConnectionPointContainer>();
    IConnectionPoint* raw = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IDispatch::iid, &raw), CONNECT_E_NOCONNECTION);
    IID iid;
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, kEvents);
}

}  // namespace
}  // namespace com
