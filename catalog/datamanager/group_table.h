// The entries of one listing divided into groups, as a file list shows
// them: one group per value of the grouping field (a file-size class, a
// date, each value of a field with several values per entry), or a single
// group when the list is not grouped. The browse fills and sorts a table;
// the file-list controller copies each result into its own; the list window
// and the thumbnail thread read entries by group and entry index. Every
// operation takes the table's own (recursive) lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/containers/dir_entry.h"

// Kinds of groups, in their order in a table whatever the direction.
enum : int {
    kGroupUngrouped = 0,
    kGroupNotAvailable = 1,
    kGroupWithValue = 2,
    kGroupEmptyValue = 3,
};

// Grouping fields with a numeric group value (sizes, image sizes, dates),
// and the field with several values per entry.
inline constexpr int kGroupFieldFileSize = 8;
inline constexpr int kGroupFieldImageSize = 52;
inline constexpr int kGroupFieldDate = 88;
inline constexpr int kGroupFieldMultiValue = 22;
inline constexpr int kNotGrouped = -1;

// What the metadata module tells a table about an entry's group value.
class IEntryGrouper {
public:
    virtual ~IEntryGrouper() = default;
    // The values of a field with several values per entry; false when the
    // entry has none available.
    virtual bool GetGroupValues(const DirEntryRefCountPtr& entry, int field, std::vector<std::string>& values) = 0;
    // The group name and sort value of an entry; false when not available.
    virtual bool GetGroupValue(const DirEntryRefCountPtr& entry, int field, int option, std::string& name,
                               std::int64_t& sortValue) = 0;
    // The heading of the group of entries whose value is empty.
    virtual std::string GetEmptyValueName(int field) = 0;
};

// The grouper new tables use (the metadata module installs it at start-up);
// without one every value counts as not available.
void SetEntryGrouperFactory(std::function<std::unique_ptr<IEntryGrouper>()> factory);

// The entry sort of the file lists: the data manager and eight options.
struct CEntrySortArgs {
    CDataManager* dataManager = nullptr;
    int options[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
using EntrySortFunction = std::function<void(CDirRefTable& entries, const CEntrySortArgs& args)>;
// The file-list module installs the sort at start-up; without it the
// entries keep the order they were added in.
void SetEntrySortFunction(EntrySortFunction sort);

class CGroup {
public:
    explicit CGroup(int growthStep = 64);
    CGroup(std::string name, int groupingField, int kind, int descending, std::int64_t sortValue, int growthStep);
    CGroup(const CGroup& other);
    CGroup& operator=(const CGroup&) = delete;
    virtual ~CGroup() = default;

    void Assign(const CGroup& other);
    bool IsSameGroup(const CGroup& other) const;
    bool IsBefore(const CGroup& other) const;
    // -1 before, 0 the same group, 1 after.
    int Compare(const CGroup& other) const;

    void AddEntry(const DirEntryRefCountPtr& entry) { entries_.Add(entry); }
    void AppendEntries(const CDirRefTable& entries);
    void CopyEntriesTo(CDirRefTable& out) const;
    void InsertEntryAt(int index, const DirEntryRefCountPtr& entry) { entries_.InsertAt(index, entry); }
    void SetEntryAt(int index, const DirEntryRefCountPtr& entry);
    void RemoveEntryAt(int index) { entries_.RemoveAt(index); }
    // All entries, or only those that are not special items.
    int GetEntryCount(int all) const;
    int GetGrowthStep() const { return entries_.GetGrowStep(); }
    void SetGrowthStep(int step) { entries_.SetGrowStep(step); }
    void SetSortValue(std::int64_t value) { sortValue_ = value; }
    void SortEntries(const CEntrySortArgs& args);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int Kind() const { return kind_; }
    void SetKind(int kind) { kind_ = kind; }
    std::int64_t SortValue() const { return sortValue_; }
    void SetDescending(int descending) { descending_ = descending; }
    CDirRefTable& Entries() { return entries_; }
    const CDirRefTable& Entries() const { return entries_; }

private:
    std::string name_;
    CDirRefTable entries_;
    int kind_ = kGroupWithValue;
    std::int64_t sortValue_ = 0;
    int descending_ = 0;
    int groupingField_ = kNotGrouped;
};

class CGroupTable {
public:
    CGroupTable();
    CGroupTable(int groupingField, int groupingOption, int descending);
    // With a grouper of the caller's (tests, special lists).
    CGroupTable(int groupingField, int groupingOption, int descending, std::unique_ptr<IEntryGrouper> grouper);
    virtual ~CGroupTable();
    CGroupTable(const CGroupTable&) = delete;
    CGroupTable& operator=(const CGroupTable&) = delete;

    void AddEntry(const DirEntryRefCountPtr& entry);
    void AddEntriesWithoutValues(const CDirRefTable& entries);
    void AddEntriesToOneGroup(const CDirRefTable& entries);
    void InsertEntry(int group, int index, const DirEntryRefCountPtr& entry);
    void RemoveEntryAt(int group, int index);
    void RemoveEntries(const CDirRefTable& entries);
    bool ReplaceEntry(const DirEntryRefCountPtr& oldEntry, const DirEntryRefCountPtr& newEntry);
    bool RefreshEntry(const DirEntryRefCountPtr& entry);
    bool ContainsEntry(const DirEntryRefCountPtr& entry) const;
    void RemoveAll();
    void CopyFrom(const CGroupTable* other);
    // The fifth option is always 1.
    void SortEntries(const CEntrySortArgs& args);
    void SetDescending(int descending);
    void SetGrowthStep(int step);
    int GetGrowthStep() const;

    bool IsGrouped() const { return groupingField_ != kNotGrouped; }
    int GetGroupCount() const;
    int GetGroupEntryCount(int group, int all) const;
    int GetEntryCount(int all) const;
    bool HasEntries() const;
    bool GetGroupName(int group, std::string& name) const;
    DirEntryRefCountPtr GetEntry(int group, int index) const;
    void GetFirstEntries(int group, CDirRefTable& out) const;
    void GetAllEntries(CDirRefTable& out) const;
    void GetUniqueEntries(CDirRefTable& out) const;
    std::int64_t GetTotalFileSize() const;

private:
    CGroup key(std::string name, int kind, std::int64_t sortValue = 0) const;
    // The group equal to the key, made (in order) when there is none; null
    // when it could not be made.
    CGroup* findOrMake(const CGroup& key);
    bool validGroup(int group) const { return group >= 0 && group < static_cast<int>(groups_.size()); }
    void removeGroupIfEmpty(std::size_t group);
    void sortGroups();

    mutable std::recursive_mutex lock_;
    std::vector<std::unique_ptr<CGroup>> groups_;
    std::unique_ptr<IEntryGrouper> grouper_;
    int groupingField_ = kNotGrouped;
    int groupingOption_ = -1;
    int descending_ = 0;
    int growthStep_ = 64;
};
