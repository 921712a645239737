#include <gtest/gtest.h>

#include "platform/mapi/flags.h"
#include "platform/mapi/mapi_util.h"
#include "platform/mapi/memory_table.h"
#include "platform/mapi/tags.h"

namespace mapi {
namespace {

constexpr PropTag PR_NUMBER = PROP_TAG(PT_LONG, 0x6601);

// Five rows: a number, a class in either string form, sometimes a subject and some flag bits.
std::vector<PropValues> Rows() {
    return {
        {LongProp(PR_NUMBER, 1), String8Prop(PR_MESSAGE_CLASS, "IPM.Note"),
         String8Prop(PR_SUBJECT, "alpha"), LongProp(PR_MESSAGE_FLAGS, 1)},
        {LongProp(PR_NUMBER, 2), UnicodeProp(PR_MESSAGE_CLASS_W, u"IPC.Vesk.SyncLog"),
         LongProp(PR_MESSAGE_FLAGS, 0)},
        {LongProp(PR_NUMBER, 3), String8Prop(PR_MESSAGE_CLASS, "ipc.vesk.synclog.old"),
         String8Prop(PR_SUBJECT, "Beta")},
        {LongProp(PR_NUMBER, 4), String8Prop(PR_MESSAGE_CLASS, "IPC.Vesk.Sync"),
         BinaryProp(PR_ENTRYID, {1, 2, 3})},
        {LongProp(PR_NUMBER, 5), String8Prop(PR_MESSAGE_CLASS, "IPC.Vesk.SyncLog"),
         String8Prop(PR_SUBJECT, "gamma"), LongProp(PR_MESSAGE_FLAGS, 17)},
    };
}

std::vector<int> Numbers(const RowSet& rows) {
    std::vector<int> numbers;
    for (const auto& row : rows) {
        const auto* n = row.at(0).As<std::int32_t>();
        numbers.push_back(n ? *n : -1);
    }
    return numbers;
}

TEST(Restriction, SelectsTheRowsItDescribes) {
    struct Case {
        const char* name;
        Restriction restriction;
        std::vector<int> expected;
    } cases[] = {
        {"content prefix ignoring case, both string forms",
         Content(FL_PREFIX | FL_IGNORECASE, String8Prop(PR_MESSAGE_CLASS, "IPC.Vesk.SyncLog")),
         {2, 3, 5}},
        {"content full string, case-sensitive",
         Content(FL_FULLSTRING, String8Prop(PR_MESSAGE_CLASS, "IPC.Vesk.SyncLog")),
         {2, 5}},
        {"content substring",
         Content(FL_SUBSTRING | FL_IGNORECASE, String8Prop(PR_SUBJECT, "ET")),
         {3}},
        {"content on binary", Content(FL_PREFIX, BinaryProp(PR_ENTRYID, {1, 2})), {4}},
        {"property equal", Property(RELOP_EQ, LongProp(PR_NUMBER, 3)), {3}},
        {"property greater or equal", Property(RELOP_GE, LongProp(PR_NUMBER, 4)), {4, 5}},
        {"property not equal skips rows without it",
         Property(RELOP_NE, String8Prop(PR_SUBJECT, "ALPHA")),
         {3, 5}},
        {"property of another type never matches", Property(RELOP_EQ, I8Prop(PR_NUMBER, 3)), {}},
        {"exist", Exist(PR_SUBJECT), {1, 3, 5}},
        {"not exist", Not(Exist(PR_SUBJECT)), {2, 4}},
        {"bitmask not zero", BitMask(BMR_NEZ, PR_MESSAGE_FLAGS, 0x10), {5}},
        {"bitmask zero needs the property", BitMask(BMR_EQZ, PR_MESSAGE_FLAGS, 1), {2}},
        {"and", And({Exist(PR_SUBJECT), Property(RELOP_LT, LongProp(PR_NUMBER, 4))}), {1, 3}},
        {"or", Or({Property(RELOP_EQ, LongProp(PR_NUMBER, 1)), Exist(PR_ENTRYID)}), {1, 4}},
        {"empty and is true", And({}), {1, 2, 3, 4, 5}},
        {"empty or is false", Or({}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = CreateMemoryTable(Rows(), {PR_NUMBER});
        RowSet rows;
        ASSERT_EQ(HrQueryAllRows(table.get(), nullptr, &c.restriction, nullptr, 0, rows), S_OK);
        EXPECT_EQ(Numbers(rows), c.expected);
    }
}

TEST(Table, MissingColumnsArePtErrorInTheirRow) {
    auto table = CreateMemoryTable(Rows(), {PR_NUMBER});
    PropTagArray columns{PR_NUMBER, PR_SUBJECT, PR_MESSAGE_CLASS_W};
    RowSet rows;
    ASSERT_EQ(HrQueryAllRows(table.get(), &columns, nullptr, nullptr, 0, rows), S_OK);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][1], ErrorValue(PR_SUBJECT, MAPI_E_NOT_FOUND));
    EXPECT_EQ(rows[0][2], UnicodeProp(PR_MESSAGE_CLASS_W, u"IPM.Note"));
    EXPECT_EQ(rows[1][2], UnicodeProp(PR_MESSAGE_CLASS_W, u"IPC.Vesk.SyncLog"));
}

TEST(Table, SortsStablyWithMissingValuesLast) {
    auto table = CreateMemoryTable(Rows(), {PR_NUMBER});
    struct Case {
        SortOrderSet sort;
        std::vector<int> expected;
    } cases[] = {
        {{{PR_SUBJECT, TABLE_SORT_ASCEND}}, {1, 3, 5, 2, 4}},
        {{{PR_SUBJECT, TABLE_SORT_DESCEND}}, {5, 3, 1, 2, 4}},
        {{{PR_MESSAGE_FLAGS, TABLE_SORT_ASCEND}, {PR_NUMBER, TABLE_SORT_DESCEND}}, {2, 1, 5, 4, 3}},
        {{}, {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        RowSet rows;
        ASSERT_EQ(HrQueryAllRows(table.get(), nullptr, nullptr, &c.sort, 0, rows), S_OK);
        EXPECT_EQ(Numbers(rows), c.expected);
    }
    EXPECT_EQ(table->SortTable({{PR_NUMBER, 7}}, 0), MAPI_E_INVALID_PARAMETER);
}

TEST(Table, CursorMovesWithSeekAndQuery) {
    auto table = CreateMemoryTable(Rows(), {PR_NUMBER});
    RowSet rows;
    ULONG count = 0;
    ASSERT_EQ(table->GetRowCount(0, count), S_OK);
    EXPECT_EQ(count, 5u);
    ASSERT_EQ(table->QueryRows(2, 0, rows), S_OK);
    EXPECT_EQ(Numbers(rows), (std::vector<int>{1, 2}));
    ASSERT_EQ(table->QueryRows(2, TBL_NOADVANCE, rows), S_OK);
    EXPECT_EQ(Numbers(rows), (std::vector<int>{3, 4}));
    ASSERT_EQ(table->QueryRows(-1, 0, rows), S_OK);
    EXPECT_EQ(Numbers(rows), (std::vector<int>{2}));

    std::int32_t sought = 0;
    ASSERT_EQ(table->SeekRow(BOOKMARK_END, -2, &sought), S_OK);
    EXPECT_EQ(sought, -2);
    ASSERT_EQ(table->QueryRows(10, 0, rows), S_OK);
    EXPECT_EQ(Numbers(rows), (std::vector<int>{4, 5}));
    ASSERT_EQ(table->QueryRows(10, 0, rows), S_OK);
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(table->SeekRow(BOOKMARK_CURRENT, 99, &sought), S_OK);
    EXPECT_EQ(sought, 0);
    ULONG row = 0, numerator = 0, denominator = 0;
    ASSERT_EQ(table->QueryPosition(row, numerator, denominator), S_OK);
    EXPECT_EQ(row, 5u);
    EXPECT_EQ(table->SeekRow(9, 0, nullptr), MAPI_E_INVALID_BOOKMARK);
    EXPECT_EQ(table->QueryRows(0, 0, rows), MAPI_E_INVALID_PARAMETER);
    EXPECT_EQ(table->SetColumns({}, 0), MAPI_E_INVALID_PARAMETER);
}

TEST(HrQueryAllRows, RefusesMoreRowsThanTheLimit) {
    auto table = CreateMemoryTable(Rows(), {PR_NUMBER});
    RowSet rows;
    EXPECT_EQ(HrQueryAllRows(table.get(), nullptr, nullptr, nullptr, 4, rows),
              MAPI_E_TABLE_TOO_BIG);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(HrQueryAllRows(table.get(), nullptr, nullptr, nullptr, 5, rows), S_OK);
    EXPECT_EQ(rows.size(), 5u);
}

TEST(Restriction, CompareValuesOrdersLikeTables) {
    EXPECT_EQ(CompareValues(String8Prop(PR_SUBJECT, "abc"), UnicodeProp(PR_SUBJECT_W, u"ABC")), 0);
    EXPECT_EQ(CompareValues(BinaryProp(PR_ENTRYID, {1, 2}), BinaryProp(PR_ENTRYID, {1, 2, 0})), -1);
    EXPECT_EQ(CompareValues(TimeProp(PR_CREATION_TIME, FILETIME::FromTicks(9)),
                            TimeProp(PR_CREATION_TIME, FILETIME::FromTicks(3))),
              1);
    EXPECT_EQ(CompareValues(LongProp(PR_NUMBER, 1), I8Prop(PR_NUMBER, 1)), std::nullopt);
    EXPECT_EQ(CompareValues(ErrorValue(PR_NUMBER, MAPI_E_NOT_FOUND), LongProp(PR_NUMBER, 1)),
              std::nullopt);
}

}  // namespace
}  // namespace mapi
