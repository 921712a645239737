/*
 * Builds dispatch getters and setters bound by reference to a field, plus a getter that hands out
 * an object produced on each call.
 */
#pragma once

#include <string>

#include "platform/com/dispatch_members.h"

// Getters and setters of dispatch members bound to a field of the object that owns the table.
namespace outlook::members {

// The field is captured by reference, so each call reads its current value. It must outlive the
// getter, as a field of the table's owner does.
inline com::DispatchMembers::Getter Get(const std::string& field) {
    return [&field](std::span<com::Variant>, com::Variant& out) {
        out = field;
        return com::S_OK;
    };
}
inline com::DispatchMembers::Getter Get(const bool& field) {
    return [&field](std::span<com::Variant>, com::Variant& out) {
        out = field;
        return com::S_OK;
    };
}
inline com::DispatchMembers::Getter Get(const std::int32_t& field) {
    return [&field](std::span<com::Variant>, com::Variant& out) {
        out = field;
        return com::S_OK;
    };
}
inline com::DispatchMembers::Setter Set(std::string& field) {
    return [&field](std::span<com::Variant>, const com::Variant& value) {
        // A value that does not convert leaves the field unchanged and returns
        // DISP_E_TYPEMISMATCH.
        auto text = value.ToString();
        if (!text) return com::DISP_E_TYPEMISMATCH;
        field = *text;
        return com::S_OK;
    };
}
inline com::DispatchMembers::Setter Set(bool& field) {
    return [&field](std::span<com::Variant>, const com::Variant& value) {
        auto flag = value.ToBool();
        if (!flag) return com::DISP_E_TYPEMISMATCH;
        field = *flag;
        return com::S_OK;
    };
}
inline com::DispatchMembers::Setter Set(std::int32_t& field) {
    return [&field](std::span<com::Variant>, const com::Variant& value) {
        // The same rule holds for numbers: only a value that ToInt32 can convert is stored.
        auto number = value.ToInt32();
        if (!number) return com::DISP_E_TYPEMISMATCH;
        field = *number;
        return com::S_OK;
    };
}
// A getter that hands out an object.
template <class F>
com::DispatchMembers::Getter GetObject(F make) {
    return [make](std::span<com::Variant>, com::Variant& out) {
        // make runs on every call, and a null result becomes E_FAIL instead of an empty object.
        com::Ptr<com::IDispatch> object = make();
        if (!object) return com::E_FAIL;
        out = object;
        return com::S_OK;
    };
}

}  // namespace outlook::members
