#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/containers/dir_entry.h"
#include "core/containers/ref_count_ptr.h"
#include "core/containers/string_table.h"
#include "core/containers/table.h"

namespace {

int g_deleted = 0;
void CountingDelete(int* p) {
    ++g_deleted;
    delete p;
}

struct Tracked {
    static inline std::atomic<int> destroyed{0};
    virtual ~Tracked() { ++destroyed; }
};

class FakeEntry : public IDirEntry {
public:
    explicit FakeEntry(std::string path) : path_(std::move(path)) {}
    ~FakeEntry() override { ++destroyed; }
    void GetPathText(std::string& out, int) const override { out = path_; }
    static inline std::atomic<int> destroyed{0};

private:
    std::string path_;
};

TEST(TableTest, GrowsByStepOf64FromItsStartSize) {
    struct Case {
        bool sized;
        int startSlots;
        int adds;
        int expectedCapacity;
    };
    const Case cases[] = {
        {false, 32, 32, 32}, {false, 32, 33, 96}, {false, 32, 96, 96}, {false, 32, 97, 160},
        {true, 10, 10, 10},  {true, 10, 11, 74},  {true, 1, 66, 129},
    };
    for (const Case& c : cases) {
        std::vector<int> values(c.adds);
        Table<int> table = c.sized ? Table<int>(c.startSlots) : Table<int>();
        EXPECT_EQ(table.GetCapacity(), c.startSlots);
        for (int& v : values) table.Add(&v);
        EXPECT_EQ(table.GetCount(), c.adds);
        EXPECT_EQ(table.GetCapacity(), c.expectedCapacity) << "start " << c.startSlots << " adds " << c.adds;
        for (int i = 0; i < c.adds; ++i) ASSERT_EQ(table.GetAt(i), &values[i]);
    }
}

TEST(TableTest, NullElementsAndBadIndexesAreIgnored) {
    int a = 1, b = 2, c = 3;
    Table<int> table;
    table.Add(nullptr);
    EXPECT_EQ(table.GetCount(), 0);
    table.Add(&a);
    table.Add(&c);
    table.InsertAt(1, &b);
    table.InsertAt(5, &c);   // beyond count: nothing
    table.InsertAt(-1, &c);  // negative: nothing
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(*table.GetAt(0), 1);
    EXPECT_EQ(*table.GetAt(1), 2);
    EXPECT_EQ(*table.GetAt(2), 3);
    EXPECT_EQ(table.GetAt(3), nullptr);
    EXPECT_EQ(table.GetAt(-1), nullptr);
    table.RemoveAt(3);
    table.RemoveAt(-1);
    EXPECT_EQ(table.GetCount(), 3);
    table.RemoveAt(0);
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(*table.GetAt(0), 2);
    table.InsertAt(2, &a);  // at count: appends
    EXPECT_EQ(table.GetAt(2), &a);
}

TEST(TableTest, OwningTableHandsEveryDroppedElementToTheDeleter) {
    g_deleted = 0;
    {
        Table<int> table(true, &CountingDelete);
        for (int i = 0; i < 40; ++i) table.Add(new int(i));
        table.RemoveAt(0);
        EXPECT_EQ(g_deleted, 1);
        table.RemoveAll();
        EXPECT_EQ(g_deleted, 40);
        EXPECT_EQ(table.GetCount(), 0);
        EXPECT_EQ(table.GetCapacity(), 32);
        table.Add(new int(1));
        table.Add(new int(2));
    }
    EXPECT_EQ(g_deleted, 42);  // the destructor frees what is left
}

TEST(TableTest, AssignedCopyIsShallowAndNeverOwns) {
    g_deleted = 0;
    Table<int> original(true, &CountingDelete);
    for (int i = 0; i < 5; ++i) original.Add(new int(i));
    {
        Table<int> copy(false, &CountingDelete);
        copy = original;
        EXPECT_FALSE(copy.OwnsElements());
        EXPECT_EQ(copy.GetCount(), 5);
        EXPECT_EQ(copy.GetAt(3), original.GetAt(3));
    }
    EXPECT_EQ(g_deleted, 0);
    Table<int> second(true, &CountingDelete);
    second.Add(new int(9));
    second = original;  // drops its own element through the deleter first
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(second.GetCount(), 5);
}

int CompareInts(int* const& a, int* const& b) { return *a < *b ? -1 : (*a > *b ? 1 : 0); }

TEST(TableTest, SortedTableKeepsOrderAndFindsByBisection) {
    std::vector<int> values = {50, 10, 40, 30, 20};
    STable<int> bulk(&CompareInts);
    for (int& v : values) bulk.Add(&v);
    bulk.Sort();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*bulk.GetAt(i), (i + 1) * 10);

    STable<int> single(&CompareInts);
    for (int& v : values) single.AddSorted(&v);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(*single.GetAt(i), (i + 1) * 10);
    int key = 30, missing = 35;
    EXPECT_EQ(single.Find(&key), 2);
    EXPECT_EQ(single.Find(&missing), -1);
    single.RemoveAt(0);
    EXPECT_EQ(single.Find(&key), 1);
}

TEST(TableTest, StackIsLastInFirstOut) {
    int a = 1, b = 2;
    Stack<int> stack;
    stack.Push(&a);
    stack.Push(&b);
    EXPECT_EQ(stack.Top(), &b);
    EXPECT_EQ(stack.Pop(), &b);
    EXPECT_EQ(stack.Pop(), &a);
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST(TableTest, StringTableOwnsItsStrings) {
    StringTable table;
    table.AddString("one");
    table.AddString("two");
    EXPECT_EQ(table.GetString(1), "two");
    EXPECT_EQ(table.GetString(2), "");
    EXPECT_TRUE(table.OwnsElements());
}

TEST(RefCountPtrTest, LastOfThreeCopiesDeletesOnce) {
    Tracked::destroyed = 0;
    RefCountPtr<Tracked> a(new Tracked);
    RefCountPtr<Tracked> b = a;
    RefCountPtr<Tracked> c;
    c = b;
    EXPECT_EQ(a.UseCount(), 3);
    a.Release();
    b.Release();
    EXPECT_EQ(Tracked::destroyed, 0);
    c.Release();
    EXPECT_EQ(Tracked::destroyed, 1);
    EXPECT_TRUE(c.IsNull());
    c.Release();  // releasing an empty handle does nothing
    EXPECT_EQ(Tracked::destroyed, 1);
    RefCountPtr<Tracked> empty(nullptr);
    EXPECT_TRUE(empty.IsNull());
}

TEST(RefCountPtrTest, CopiesReleasedOnManyThreadsDeleteOnce) {
    Tracked::destroyed = 0;
    {
        RefCountPtr<Tracked> shared(new Tracked);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            RefCountPtr<Tracked> mine = shared;  // each thread gets its own handle object
            threads.emplace_back([mine]() mutable {
                for (int i = 0; i < 2000; ++i) {
                    RefCountPtr<Tracked> copy = mine;
                    copy.Release();
                }
                mine.Release();
            });
        }
        for (auto& t : threads) t.join();
        EXPECT_EQ(shared.UseCount(), 1);
    }
    EXPECT_EQ(Tracked::destroyed, 1);
}

TEST(DirEntryTableTest, HandlesInTablesShareAndReleaseTheirEntries) {
    FakeEntry::destroyed = 0;
    {
        CDirRefTable table;
        DirEntryRefCountPtr entry(new FakeEntry("/photos/a.jpg"));
        table.Add(entry);
        table.Add(DirEntryRefCountPtr());  // empty handle ignored
        EXPECT_EQ(table.GetCount(), 1);
        EXPECT_EQ(entry.UseCount(), 2);
        EXPECT_TRUE(table.GetAt(5).IsNull());
        CDirRefTable copy;
        copy = table;
        EXPECT_EQ(entry.UseCount(), 3);
        std::string path;
        copy.GetAt(0)->GetPathText(path, 0);
        EXPECT_EQ(path, "/photos/a.jpg");
        EXPECT_TRUE(entry->IsSameEntry(copy.GetAt(0)));
    }
    EXPECT_EQ(FakeEntry::destroyed, 1);
}

}  // namespace
