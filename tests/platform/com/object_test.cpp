#include "platform/com/object.h"

#include <gtest/gtest.h>

namespace com {
namespace {

class IAnimal : public IUnknown {
public:
    using Base = IUnknown;
    static constexpr IID iid{0x11111111, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    virtual int Legs() = 0;
};

class IDog : public IAnimal {
public:
    using Base = IAnimal;
    static constexpr IID iid{0x22222222, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    virtual const char* Bark() = 0;
};

class ICat : public IAnimal {
public:
    using Base = IAnimal;
    static constexpr IID iid{0x33333333, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
};

int g_alive = 0;

class Dog final : public Object<IDog> {
public:
    Dog() { ++g_alive; }
    ~Dog() override { --g_alive; }
    int Legs() override { return 4; }
    const char* Bark() override { return "woof"; }
};

TEST(Object, QueryInterfaceWalksTheInterfaceChainByIid) {
    Ptr<IDog> dog = MakeObject<Dog>();
    struct Case {
        const IID* iid;
        bool answers;
    } cases[] = {
        {&IUnknown::iid, true}, {&IAnimal::iid, true}, {&IDog::iid, true}, {&ICat::iid, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatGuid(*c.iid));
        void* out = reinterpret_cast<void*>(1);
        HRESULT hr = dog->QueryInterface(*c.iid, &out);
        EXPECT_EQ(hr, c.answers ? S_OK : E_NOINTERFACE);
        EXPECT_EQ(out != nullptr, c.answers);
        if (out) static_cast<IUnknown*>(out)->Release();
    }
    EXPECT_EQ(dog.As<IAnimal>()->Legs(), 4);
    EXPECT_FALSE(dog.As<ICat>());
    EXPECT_EQ(dog->QueryInterface(IDog::iid, nullptr), E_POINTER);
}

TEST(Object, LastReleaseDestroysTheObject) {
    {
        Ptr<IDog> dog = MakeObject<Dog>();
        Ptr<IAnimal> animal = dog;
        Ptr<IUnknown> unknown = dog.As<IUnknown>();
        dog.reset();
        EXPECT_EQ(g_alive, 1);
        animal = nullptr;
        EXPECT_EQ(g_alive, 1);
        IUnknown* raw = unknown.detach();
        EXPECT_EQ(g_alive, 1);
        Ptr<IUnknown>::Adopt(raw);  // dropped at once
    }
    EXPECT_EQ(g_alive, 0);
}

}  // namespace
}  // namespace com
