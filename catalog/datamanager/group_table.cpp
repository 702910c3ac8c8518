#include "catalog/datamanager/group_table.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "catalog/access/catalog_callbacks.h"
#include "catalog/datamanager/data_manager.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

namespace {

constexpr const char* kUngroupedName = "NULL GROUP";
constexpr unsigned kNotAvailableName = 18246;
constexpr unsigned kOtherName = 18294;
constexpr int kDefaultGrowthStep = 64;
constexpr int kFirstEntriesShown = 4;

std::mutex g_registryLock;

std::function<std::unique_ptr<IEntryGrouper>()>& grouperFactory() {
    static std::function<std::unique_ptr<IEntryGrouper>()> factory;
    return factory;
}

EntrySortFunction& entrySort() {
    static EntrySortFunction sort;
    return sort;
}

std::unique_ptr<IEntryGrouper> defaultGrouper() {
    std::lock_guard<std::mutex> l(g_registryLock);
    return grouperFactory() ? grouperFactory()() : nullptr;
}

bool numericField(int field) {
    return field == kGroupFieldFileSize || field == kGroupFieldImageSize || field == kGroupFieldDate;
}

}  // namespace

void SetEntryGrouperFactory(std::function<std::unique_ptr<IEntryGrouper>()> factory) {
    std::lock_guard<std::mutex> l(g_registryLock);
    grouperFactory() = std::move(factory);
}

void SetEntrySortFunction(EntrySortFunction sort) {
    std::lock_guard<std::mutex> l(g_registryLock);
    entrySort() = std::move(sort);
}

// ---- CGroup -----------------------------------------------------------------------

CGroup::CGroup(int growthStep) { entries_.SetGrowStep(growthStep); }

CGroup::CGroup(std::string name, int groupingField, int kind, int descending, std::int64_t sortValue, int growthStep)
    : name_(std::move(name)), kind_(kind), sortValue_(sortValue), descending_(descending), groupingField_(groupingField) {
    entries_.SetGrowStep(growthStep);
}

CGroup::CGroup(const CGroup& other)
    : name_(other.name_),
      kind_(other.kind_),
      sortValue_(other.sortValue_),
      descending_(other.descending_),
      groupingField_(other.groupingField_) {
    entries_.SetGrowStep(other.GetGrowthStep());
    other.CopyEntriesTo(entries_);
}

void CGroup::Assign(const CGroup& other) {
    if (this == &other) return;
    name_ = other.name_;
    kind_ = other.kind_;
    entries_.RemoveAll();
    other.CopyEntriesTo(entries_);
    descending_ = other.descending_;
    sortValue_ = other.sortValue_;
    groupingField_ = other.groupingField_;
}

bool CGroup::IsSameGroup(const CGroup& other) const {
    if (kind_ != other.kind_) return false;
    if (numericField(groupingField_)) return sortValue_ == other.sortValue_;
    // The field with several values keeps the values' letter case apart, as
    // its order does.
    if (groupingField_ == kGroupFieldMultiValue) return name_ == other.name_;
    return sys::EqualsNoCase(name_, other.name_);
}

bool CGroup::IsBefore(const CGroup& other) const {
    if (kind_ != other.kind_) return kind_ < other.kind_;
    if (numericField(groupingField_))
        return descending_ ? sortValue_ > other.sortValue_ : sortValue_ < other.sortValue_;
    const int c = groupingField_ == kGroupFieldMultiValue ? name_.compare(other.name_)
                                                         : sys::CompareNoCase(name_, other.name_);
    return descending_ ? c > 0 : c < 0;
}

int CGroup::Compare(const CGroup& other) const {
    if (IsSameGroup(other)) return 0;
    return IsBefore(other) ? -1 : 1;
}

void CGroup::AppendEntries(const CDirRefTable& entries) {
    for (const DirEntryRefCountPtr& e : entries) entries_.Add(e);
}

void CGroup::CopyEntriesTo(CDirRefTable& out) const {
    for (const DirEntryRefCountPtr& e : entries_) out.Add(e);
}

void CGroup::SetEntryAt(int index, const DirEntryRefCountPtr& entry) {
    if (index < 0 || index >= entries_.GetCount() || !entry) return;
    entries_.begin()[index] = entry;
}

int CGroup::GetEntryCount(int all) const {
    if (all) return entries_.GetCount();
    int n = 0;
    for (const DirEntryRefCountPtr& e : entries_)
        if (!e->IsSpecialItem(0, 0, 1)) ++n;
    return n;
}

void CGroup::SortEntries(const CEntrySortArgs& args) {
    EntrySortFunction sort;
    {
        std::lock_guard<std::mutex> l(g_registryLock);
        sort = entrySort();
    }
    if (sort) sort(entries_, args);
    else sys::DebugOut("group table: entries not sorted, the file lists' sort is not part of this program\n");
}

// ---- CGroupTable ------------------------------------------------------------------

CGroupTable::CGroupTable() : grouper_(defaultGrouper()) {}

CGroupTable::CGroupTable(int groupingField, int groupingOption, int descending)
    : grouper_(defaultGrouper()), groupingField_(groupingField), groupingOption_(groupingOption), descending_(descending) {}

CGroupTable::CGroupTable(int groupingField, int groupingOption, int descending, std::unique_ptr<IEntryGrouper> grouper)
    : grouper_(std::move(grouper)),
      groupingField_(groupingField),
      groupingOption_(groupingOption),
      descending_(descending) {}

CGroupTable::~CGroupTable() = default;

CGroup CGroupTable::key(std::string name, int kind, std::int64_t sortValue) const {
    return CGroup(std::move(name), groupingField_, kind, descending_, sortValue, growthStep_);
}

CGroup* CGroupTable::findOrMake(const CGroup& wanted) {
    int lo = 0, hi = static_cast<int>(groups_.size()) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = wanted.Compare(*groups_[static_cast<std::size_t>(mid)]);
        if (c == 0) return groups_[static_cast<std::size_t>(mid)].get();
        if (c < 0) hi = mid - 1;
        else lo = mid + 1;
    }
    std::unique_ptr<CGroup> made(new (std::nothrow) CGroup(wanted));
    if (!made) return nullptr;
    // Appended, then moved forward while it comes before its neighbour: it
    // lands after any group equal to it.
    CGroup* group = made.get();
    groups_.push_back(std::move(made));
    for (std::size_t i = groups_.size() - 1; i > 0 && groups_[i]->IsBefore(*groups_[i - 1]); --i)
        std::swap(groups_[i], groups_[i - 1]);
    return group;
}

void CGroupTable::AddEntry(const DirEntryRefCountPtr& entry) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!entry) return;
    auto addTo = [&](const CGroup& k) {
        if (CGroup* g = findOrMake(k)) g->AddEntry(entry);
    };
    if (groupingField_ == kNotGrouped) return addTo(key(kUngroupedName, kGroupUngrouped));
    if (groupingField_ == kGroupFieldMultiValue) {
        std::vector<std::string> values;
        if (!grouper_ || !grouper_->GetGroupValues(entry, groupingField_, values))
            return addTo(key(cat::LoadLayerString(kNotAvailableName), kGroupNotAvailable));
        if (values.empty()) return addTo(key(grouper_->GetEmptyValueName(groupingField_), kGroupEmptyValue));
        for (std::string& v : values) addTo(key(std::move(v), kGroupWithValue));
        return;
    }
    std::string name;
    std::int64_t sortValue = 0;
    if (!grouper_ || !grouper_->GetGroupValue(entry, groupingField_, groupingOption_, name, sortValue))
        return addTo(key(cat::LoadLayerString(kNotAvailableName), kGroupNotAvailable));
    if (name.empty()) return addTo(key(grouper_->GetEmptyValueName(groupingField_), kGroupEmptyValue));
    addTo(key(std::move(name), kGroupWithValue, sortValue));
}

void CGroupTable::AddEntriesWithoutValues(const CDirRefTable& entries) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!IsGrouped()) {
        if (groups_.empty()) {
            std::unique_ptr<CGroup> made(new (std::nothrow) CGroup(key(kUngroupedName, kGroupUngrouped)));
            if (!made) return;
            groups_.push_back(std::move(made));
        }
        groups_.front()->AppendEntries(entries);
        return;
    }
    for (const DirEntryRefCountPtr& e : entries) {
        const CGroup k = e->IsSpecialItem(0, 1, 1)
                             ? key(cat::LoadLayerString(kNotAvailableName), kGroupNotAvailable)
                             : key(grouper_ ? grouper_->GetEmptyValueName(groupingField_) : std::string(),
                                   kGroupEmptyValue);
        if (CGroup* g = findOrMake(k)) g->AddEntry(e);
    }
}

void CGroupTable::AddEntriesToOneGroup(const CDirRefTable& entries) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (entries.IsEmpty()) return;
    const CGroup k = IsGrouped() ? key(cat::LoadLayerString(kOtherName), kGroupEmptyValue)
                                 : key(kUngroupedName, kGroupUngrouped);
    if (CGroup* g = findOrMake(k)) g->AppendEntries(entries);
}

void CGroupTable::InsertEntry(int group, int index, const DirEntryRefCountPtr& entry) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (validGroup(group)) groups_[static_cast<std::size_t>(group)]->InsertEntryAt(index, entry);
    else AddEntry(entry);
}

void CGroupTable::removeGroupIfEmpty(std::size_t group) {
    if (groups_[group]->GetEntryCount(1) == 0) groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(group));
}

void CGroupTable::RemoveEntryAt(int group, int index) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!validGroup(group)) return;
    groups_[static_cast<std::size_t>(group)]->RemoveEntryAt(index);
    removeGroupIfEmpty(static_cast<std::size_t>(group));
}

void CGroupTable::RemoveEntries(const CDirRefTable& entries) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (const DirEntryRefCountPtr& gone : entries) {
        for (std::size_t g = groups_.size(); g-- > 0;) {
            CDirRefTable& list = groups_[g]->Entries();
            for (int i = list.GetCount(); i-- > 0;) {
                if (list.GetAt(i)->IsSameFile(gone, 0, 0)) {
                    list.RemoveAt(i);
                    break;
                }
            }
            removeGroupIfEmpty(g);
        }
    }
}

bool CGroupTable::ReplaceEntry(const DirEntryRefCountPtr& oldEntry, const DirEntryRefCountPtr& newEntry) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!newEntry) return false;
    bool replaced = false;
    for (auto& g : groups_) {
        CDirRefTable& list = g->Entries();
        for (int i = 0; i < list.GetCount(); ++i) {
            if (list.GetAt(i)->IsSameEntry(oldEntry)) {
                g->SetEntryAt(i, newEntry);
                replaced = true;
                break;
            }
        }
    }
    return replaced;
}

bool CGroupTable::RefreshEntry(const DirEntryRefCountPtr& entry) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!entry) return false;
    bool replaced = false;
    for (auto& g : groups_) {
        CDirRefTable& list = g->Entries();
        for (int i = 0; i < list.GetCount(); ++i) {
            const DirEntryRefCountPtr matched = list.GetAt(i);
            if (!matched->IsSameFile(entry, 0, 0)) continue;
            CDataManager* dm = entry->GetDataManager();
            std::string path;
            entry->GetPathText(path, 0);
            if (dm) {
                if (DirEntryRefCountPtr fresh = dm->GetDirEntryFromPath(path, matched->GetLinkedEntry(0), 0)) {
                    g->SetEntryAt(i, fresh);
                    replaced = true;
                }
            }
            break;
        }
    }
    return replaced;
}

bool CGroupTable::ContainsEntry(const DirEntryRefCountPtr& entry) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!entry) return false;
    for (const auto& g : groups_) {
        std::lock_guard<std::recursive_mutex> again(lock_);
        for (const DirEntryRefCountPtr& e : g->Entries())
            if (entry->IsSameEntry(e)) return true;
    }
    return false;
}

void CGroupTable::RemoveAll() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    groups_.clear();
    groups_.shrink_to_fit();
    groups_.reserve(32);
}

void CGroupTable::CopyFrom(const CGroupTable* other) {
    if (!other || other == this) return;
    std::lock_guard<std::recursive_mutex> mine(lock_);
    std::lock_guard<std::recursive_mutex> theirs(other->lock_);
    groups_.clear();
    groupingField_ = other->groupingField_;
    groupingOption_ = other->groupingOption_;
    descending_ = other->descending_;
    for (const auto& source : other->groups_) {
        std::unique_ptr<CGroup> made(new (std::nothrow) CGroup(growthStep_));
        if (!made) continue;
        made->Assign(*source);
        groups_.push_back(std::move(made));
        for (std::size_t i = groups_.size() - 1; i > 0 && groups_[i]->IsBefore(*groups_[i - 1]); --i)
            std::swap(groups_[i], groups_[i - 1]);
    }
}

void CGroupTable::SortEntries(const CEntrySortArgs& args) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    CEntrySortArgs forced = args;
    forced.options[3] = 1;  // the fifth argument, after the data manager
    for (auto& g : groups_) g->SortEntries(forced);
}

void CGroupTable::sortGroups() {
    std::sort(groups_.begin(), groups_.end(),
              [](const std::unique_ptr<CGroup>& a, const std::unique_ptr<CGroup>& b) { return a->Compare(*b) < 0; });
}

void CGroupTable::SetDescending(int descending) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    descending_ = descending;
    for (auto& g : groups_) g->SetDescending(descending);
    if (groups_.size() >= 2) sortGroups();
}

void CGroupTable::SetGrowthStep(int step) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (auto& g : groups_) g->SetGrowthStep(step);
}

int CGroupTable::GetGrowthStep() const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    return groups_.empty() ? kDefaultGrowthStep : groups_.front()->GetGrowthStep();
}

int CGroupTable::GetGroupCount() const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    return static_cast<int>(groups_.size());
}

int CGroupTable::GetGroupEntryCount(int group, int all) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    return validGroup(group) ? groups_[static_cast<std::size_t>(group)]->GetEntryCount(all) : 0;
}

int CGroupTable::GetEntryCount(int all) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    int n = 0;
    for (const auto& g : groups_) n += g->GetEntryCount(all);
    return n;
}

bool CGroupTable::HasEntries() const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (const auto& g : groups_)
        if (g->GetEntryCount(1) > 0) return true;
    return false;
}

bool CGroupTable::GetGroupName(int group, std::string& name) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!validGroup(group)) return false;
    name = groups_[static_cast<std::size_t>(group)]->Name();
    return true;
}

DirEntryRefCountPtr CGroupTable::GetEntry(int group, int index) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!validGroup(group)) return {};
    return groups_[static_cast<std::size_t>(group)]->Entries().GetAt(index);
}

void CGroupTable::GetFirstEntries(int group, CDirRefTable& out) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (!validGroup(group)) return;
    const CDirRefTable& list = groups_[static_cast<std::size_t>(group)]->Entries();
    for (int i = 0; i < list.GetCount() && i < kFirstEntriesShown; ++i) out.Add(list.GetAt(i));
}

void CGroupTable::GetAllEntries(CDirRefTable& out) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    for (const auto& g : groups_) g->CopyEntriesTo(out);
}

void CGroupTable::GetUniqueEntries(CDirRefTable& out) const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    const int step = out.GetGrowStep();
    std::unordered_set<std::uint32_t> seen;
    for (const auto& g : groups_) {
        const int tenth = g->GetEntryCount(1) / 10;
        if (tenth > out.GetGrowStep()) out.SetGrowStep(tenth);
        for (const DirEntryRefCountPtr& e : g->Entries())
            if (seen.insert(e->GetUniqueID()).second) out.Add(e);
    }
    out.SetGrowStep(step);
}

std::int64_t CGroupTable::GetTotalFileSize() const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    std::int64_t total = 0;
    for (const auto& g : groups_)
        for (const DirEntryRefCountPtr& e : g->Entries()) total += static_cast<std::int64_t>(std::trunc(e->GetFileSize(0)));
    return total;
}
