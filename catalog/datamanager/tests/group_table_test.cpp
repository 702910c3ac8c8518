// Grouped entry tables: the groups of a listing, their order in both
// directions, lookups by index and the copies of the file-list controller.
#include "catalog/datamanager/group_table.h"

#include <gtest/gtest.h>

#include <map>

#include "catalog/access/catalog_callbacks.h"
#include "catalog/datamanager/tests/fake_entry.h"

namespace cat::test {
namespace {

// Group values by entry path: a name and a sort value, several names for the
// field with several values; a missing path is not available.
class TableGrouper : public IEntryGrouper {
public:
    std::map<std::string, std::vector<std::string>> values;
    std::map<std::string, std::int64_t> sortValues;
    bool GetGroupValues(const DirEntryRefCountPtr& e, int, std::vector<std::string>& out) override {
        std::string path;
        e->GetPathText(path, 0);
        const auto it = values.find(path);
        if (it == values.end()) return false;
        out = it->second;
        return true;
    }
    bool GetGroupValue(const DirEntryRefCountPtr& e, int field, int, std::string& name, std::int64_t& sort) override {
        std::vector<std::string> v;
        if (!GetGroupValues(e, field, v)) return false;
        name = v.empty() ? std::string() : v[0];
        std::string path;
        e->GetPathText(path, 0);
        sort = sortValues.count(path) ? sortValues[path] : 0;
        return true;
    }
    std::string GetEmptyValueName(int) override { return "(empty)"; }
};

std::vector<std::string> names(const CGroupTable& t) {
    std::vector<std::string> out;
    for (int g = 0; g < t.GetGroupCount(); ++g) {
        std::string n;
        EXPECT_TRUE(t.GetGroupName(g, n));
        out.push_back(n + ":" + std::to_string(t.GetGroupEntryCount(g, 1)));
    }
    return out;
}

CGroupTable* grouped(int field, int descending, TableGrouper*& grouper) {
    auto owned = std::make_unique<TableGrouper>();
    grouper = owned.get();
    return new CGroupTable(field, 0, descending, std::move(owned));
}

TEST(GroupTable, UngroupedHasOneGroupWhateverIsAdded) {
    CGroupTable t;
    EXPECT_FALSE(t.IsGrouped());
    for (int i = 0; i < 5; ++i) t.AddEntry(FakeEntry::Make(i + 1, "/p/" + std::to_string(i)));
    CDirRefTable more;
    more.Add(FakeEntry::Make(9, "/p/9"));
    t.AddEntriesWithoutValues(more);
    t.AddEntriesToOneGroup(more);
    EXPECT_EQ((std::vector<std::string>{"NULL GROUP:7"}), names(t));
}

TEST(GroupTable, SeveralValuesPutAnEntryInSeveralGroups) {
    TableGrouper* g = nullptr;
    std::unique_ptr<CGroupTable> t(grouped(kGroupFieldMultiValue, 0, g));
    g->values = {{"/a", {"sea", "gull", "Sea"}}, {"/b", {}}, {"/c", {"gull"}}};
    for (const char* p : {"/a", "/b", "/c", "/d"}) t->AddEntry(FakeEntry::Make(1, p));
    // Not available first, values in order (letter case apart), empty last.
    EXPECT_EQ((std::vector<std::string>{"Not Available:1", "Sea:1", "gull:2", "sea:1", "(empty):1"}), names(*t));
    EXPECT_EQ(6, t->GetEntryCount(1));
    CDirRefTable unique;
    t->GetUniqueEntries(unique);
    EXPECT_EQ(4, unique.GetCount());
}

TEST(GroupTable, KindsKeepTheirOrderInBothDirections) {
    struct Case {
        int field;
        int descending;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {40, 0, {"Not Available:1", "apple:2", "Pear:1", "(empty):1"}},
        {40, 1, {"Not Available:1", "Pear:1", "apple:2", "(empty):1"}},
        // Numeric fields order by the sort value, not the name.
        {kGroupFieldFileSize, 0, {"Not Available:1", "Pear:1", "apple:2", "(empty):1"}},
        {kGroupFieldFileSize, 1, {"Not Available:1", "apple:2", "Pear:1", "(empty):1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + (c.descending ? " descending" : " ascending"));
        TableGrouper* g = nullptr;
        std::unique_ptr<CGroupTable> t(grouped(c.field, c.descending, g));
        // "apple" and "APPLE" are one group (one sort value) for both fields.
        g->values = {{"/1", {"apple"}}, {"/2", {"Pear"}}, {"/3", {"APPLE"}}, {"/4", {""}}};
        g->sortValues = {{"/1", 20}, {"/2", 10}, {"/3", 20}};
        for (const char* p : {"/4", "/1", "/x", "/2", "/3"}) t->AddEntry(FakeEntry::Make(1, p));
        EXPECT_EQ(c.expected, names(*t));
        // Turning the direction round re-sorts what is there.
        t->SetDescending(!c.descending);
        std::vector<std::string> flipped = c.expected;
        std::swap(flipped[1], flipped[2]);
        EXPECT_EQ(flipped, names(*t));
    }
}

TEST(GroupTable, EntriesByIndexAndTheirRemoval) {
    TableGrouper* g = nullptr;
    std::unique_ptr<CGroupTable> t(grouped(40, 0, g));
    g->values = {{"/a1", {"a"}}, {"/b", {"b"}}};
    for (int i = 0; i < 10; ++i) t->AddEntry(FakeEntry::Make(1, "/b"));
    t->AddEntry(FakeEntry::Make(1, "/a1"));
    t->AddEntry(FakeEntry::Make(2, "/a1"));
    CDirRefTable first;
    t->GetFirstEntries(0, first);
    EXPECT_EQ(2, first.GetCount());
    t->GetFirstEntries(1, first);
    EXPECT_EQ(6, first.GetCount());
    t->GetFirstEntries(7, first);
    EXPECT_EQ(6, first.GetCount());
    EXPECT_FALSE(t->GetEntry(5, 0));
    std::string name;
    EXPECT_FALSE(t->GetGroupName(-1, name));
    EXPECT_EQ(0, t->GetGroupEntryCount(2, 1));

    // An index outside the table classifies the entry.
    t->InsertEntry(9, 0, FakeEntry::Make(3, "/a1"));
    EXPECT_EQ(3, t->GetGroupEntryCount(0, 1));
    const DirEntryRefCountPtr front = FakeEntry::Make(4, "/front");
    t->InsertEntry(0, 0, front);
    EXPECT_EQ(front.get(), t->GetEntry(0, 0).get());
    EXPECT_TRUE(t->ContainsEntry(front));

    // Emptying the first group removes it; the second moves up.
    for (int i = 0; i < 4; ++i) t->RemoveEntryAt(0, 0);
    EXPECT_EQ((std::vector<std::string>{"b:10"}), names(*t));
    CDirRefTable gone;
    gone.Add(FakeEntry::Make(0, "/b"));
    t->RemoveEntries(gone);
    EXPECT_EQ(9, t->GetEntryCount(1));
}

TEST(GroupTable, CountsSizesAndReplacements) {
    CGroupTable t;
    const DirEntryRefCountPtr a = FakeEntry::Make(1, "/a"), b = FakeEntry::Make(2, "/b");
    FakeEntry::Of(a).size = 1000.9;
    FakeEntry::Of(b).size = 24.5;
    FakeEntry::Of(b).special = true;
    t.AddEntry(a);
    t.AddEntry(b);
    EXPECT_EQ(1024, t.GetTotalFileSize());
    EXPECT_EQ(2, t.GetEntryCount(1));
    EXPECT_EQ(1, t.GetEntryCount(0));

    const DirEntryRefCountPtr fresh = FakeEntry::Make(3, "/a");
    EXPECT_TRUE(t.ReplaceEntry(a, fresh));
    EXPECT_FALSE(t.ReplaceEntry(a, fresh));
    EXPECT_EQ(fresh.get(), t.GetEntry(0, 0).get());
    EXPECT_FALSE(t.RefreshEntry(DirEntryRefCountPtr()));
}

TEST(GroupTable, CopiesTakeTheOtherTablesGroups) {
    TableGrouper* g = nullptr;
    std::unique_ptr<CGroupTable> source(grouped(40, 1, g));
    g->values = {{"/a", {"a"}}, {"/b", {"b"}}};
    source->AddEntry(FakeEntry::Make(1, "/a"));
    source->AddEntry(FakeEntry::Make(2, "/b"));
    // Tables made without a grouper of their own take the installed one.
    SetEntryGrouperFactory([] { return std::make_unique<TableGrouper>(); });
    CGroupTable copy;
    SetEntryGrouperFactory(nullptr);
    copy.AddEntry(FakeEntry::Make(3, "/c"));
    copy.CopyFrom(nullptr);
    EXPECT_EQ((std::vector<std::string>{"NULL GROUP:1"}), names(copy));
    copy.CopyFrom(source.get());
    EXPECT_TRUE(copy.IsGrouped());
    EXPECT_EQ((std::vector<std::string>{"b:1", "a:1"}), names(copy));
    // Without values: special items are not available, the rest empty.
    CDirRefTable loose;
    loose.Add(FakeEntry::Make(4, "/s"));
    FakeEntry::Of(loose.GetAt(0)).special = true;
    loose.Add(FakeEntry::Make(5, "/t"));
    copy.AddEntriesWithoutValues(loose);
    copy.AddEntriesToOneGroup(loose);
    EXPECT_EQ((std::vector<std::string>{"Not Available:1", "b:1", "a:1", LoadLayerString(18294) + ":2",
                                         "(empty):1"}),
              names(copy));
}

}  // namespace
}  // namespace cat::test
