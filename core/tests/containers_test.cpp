#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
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

// An entry that a data manager's entry cache keeps.
class CachedEntry : public FakeEntry {
public:
    using FakeEntry::FakeEntry;
    CDataManager* GetOwnerDataManager() const override { return owner; }
    static inline CDataManager* owner = nullptr;
};

// The cache the hook lets go of: the entries it still holds.
std::vector<DirEntryRefCountPtr>& TestCache() {
    static std::vector<DirEntryRefCountPtr> cache;
    return cache;
}

void DropFromTestCache(CDataManager*, IDirEntry* entry) {
    auto& cache = TestCache();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (*it == entry) {
            // Erasing releases the cache's handle re-entrantly, under the
            // same (recursive) handle lock.
            cache.erase(it);
            return;
        }
    }
}

TEST(DirEntryHandleTest, OwnerLetsGoOfItsCachedEntryWhenTheLastOutsideHandleGoes) {
    static int ownerObject;
    CachedEntry::owner = reinterpret_cast<CDataManager*>(&ownerObject);
    SetDirEntryReleasedHook(&DropFromTestCache);
    FakeEntry::destroyed = 0;
    {
        DirEntryRefCountPtr outside(new CachedEntry("/photos/a.jpg"));
        TestCache().push_back(outside);
        DirEntryRefCountPtr second = outside;
        EXPECT_EQ(outside.UseCount(), 3);
        second.Release();  // two left: the cache keeps it
        EXPECT_EQ(TestCache().size(), 1u);
        EXPECT_EQ(FakeEntry::destroyed, 0);
        outside.Release();  // only the cache's left: it lets go
        EXPECT_TRUE(TestCache().empty());
        EXPECT_EQ(FakeEntry::destroyed, 1);
    }
    {
        // An entry no cache holds stays alive with one reference.
        DirEntryRefCountPtr a(new CachedEntry("/photos/b.jpg"));
        DirEntryRefCountPtr b = a;
        b.Release();
        EXPECT_EQ(a.UseCount(), 1);
        EXPECT_EQ(FakeEntry::destroyed, 1);
    }
    EXPECT_EQ(FakeEntry::destroyed, 2);
    SetDirEntryReleasedHook(nullptr);
    CachedEntry::owner = nullptr;
}

TEST(DirEntryHandleTest, AssignResetAndCompare) {
    FakeEntry::destroyed = 0;
    DirEntryRefCountPtr a(new FakeEntry("/a"));
    DirEntryRefCountPtr same = a;
    const DirEntryRefCountPtr& self = a;
    a = self;
    a = same;  // already sharing the block: no change
    EXPECT_EQ(a.UseCount(), 2);
    EXPECT_TRUE(a == same);
    EXPECT_TRUE(DirEntryRefCountPtr() == DirEntryRefCountPtr());
    EXPECT_TRUE(DirEntryRefCountPtr() == static_cast<const IDirEntry*>(nullptr));
    EXPECT_FALSE(a == static_cast<const IDirEntry*>(nullptr));

    DirEntryRefCountPtr other(new FakeEntry("/a"));
    EXPECT_TRUE(a != other);  // the same path is not the same entry
    same.Reset(nullptr);
    other.Reset(nullptr);  // the last handle: the entry goes
    EXPECT_EQ(FakeEntry::destroyed, 1);
    DirEntryRefCountPtr empty;
    empty.Reset(new FakeEntry("/b"));
    EXPECT_EQ(empty.UseCount(), 1);
    a = std::move(empty);
    EXPECT_EQ(FakeEntry::destroyed, 2);
    EXPECT_TRUE(empty.IsNull());
    a.Release();
    EXPECT_EQ(FakeEntry::destroyed, 3);
}

TEST(DirEntryHandleTest, ThreadsShareHandlesWithoutLosingCounts) {
    FakeEntry::destroyed = 0;
    {
        DirEntryRefCountPtr shared(new FakeEntry("/a"));
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&shared] {
                for (int i = 0; i < 20000; ++i) {
                    DirEntryRefCountPtr copy = shared;
                    DirEntryRefCountPtr moved = std::move(copy);
                    moved.Release();
                }
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(shared.UseCount(), 1);
    }
    EXPECT_EQ(FakeEntry::destroyed, 1);
}

TEST(DirEntryTableTest, AppendTablesGrowsOnceAndKeepsOrder) {
    auto make = [](int n, const std::string& tag) {
        auto t = std::make_shared<CDirRefTable>();
        for (int i = 0; i < n; ++i) t->Add(DirEntryRefCountPtr(new FakeEntry(tag + std::to_string(i))));
        return t;
    };
    auto table = make(30, "base");
    EXPECT_EQ(table->GetCapacity(), 32);
    table->AppendTables({nullptr, std::make_shared<CDirRefTable>()});
    EXPECT_EQ(table->GetCount(), 30);
    EXPECT_EQ(table->GetCapacity(), 32);
    auto p1 = make(10, "p"), p2 = make(25, "q");
    table->AppendTables({p1, nullptr, p2});
    EXPECT_EQ(table->GetCount(), 65);
    EXPECT_EQ(table->GetCapacity(), 32 + 64 + 35);
    EXPECT_EQ(table->IndexOf(p1->GetAt(0)), 30);
    EXPECT_EQ(table->IndexOf(p2->GetAt(24)), 64);
    EXPECT_EQ(p2->GetAt(24).UseCount(), 3);  // the part, the table, the temporary

    // A completely full table finds its last slot; a twin path is not found.
    CDirRefTable full;
    for (int i = 0; i < 32; ++i) full.Add(DirEntryRefCountPtr(new FakeEntry("/f" + std::to_string(i))));
    EXPECT_EQ(full.GetCount(), full.GetCapacity());
    EXPECT_EQ(full.IndexOf(full.GetAt(31)), 31);
    EXPECT_EQ(full.IndexOf(DirEntryRefCountPtr(new FakeEntry("/f31"))), -1);
    full.RemoveAt(40);
    full.RemoveAt(0);
    EXPECT_EQ(full.IndexOf(full.GetAt(30)), 30);
    EXPECT_TRUE(full.GetAt(31).IsNull());
}

TEST(DirEntryTableTest, SortByPathIgnoresCase) {
    CDirRefTable table;
    for (const char* p : {"/b/x", "/A/z", "/a/y", "/B/w"}) table.Add(DirEntryRefCountPtr(new FakeEntry(p)));
    table.SortByPath();
    std::vector<std::string> order;
    for (const auto& h : table) {
        std::string path;
        h->GetPathText(path, 0);
        order.push_back(path);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"/a/y", "/A/z", "/B/w", "/b/x"}));
}

}  // namespace
