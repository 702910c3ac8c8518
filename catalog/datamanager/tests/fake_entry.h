// A directory entry of a catalog asset for the data-manager tests: its asset
// id, whether it is withheld, its cached asset record, and what the catalog
// code did to it.
#pragma once

#include <string>

#include "catalog/engine/db_records.h"
#include "core/containers/dir_entry.h"

namespace cat::test {

class FakeEntry : public IDirEntry {
public:
    explicit FakeEntry(std::int64_t assetId, std::string path = {}, bool withheld = false)
        : assetId_(assetId), path_(std::move(path)), withheld_(withheld) {
        record.FieldMask = ~0ull;
    }
    static DirEntryRefCountPtr Make(std::int64_t assetId, std::string path = {}, bool withheld = false) {
        return DirEntryRefCountPtr(new FakeEntry(assetId, std::move(path), withheld));
    }
    static FakeEntry& Of(const DirEntryRefCountPtr& entry) { return *static_cast<FakeEntry*>(entry.get()); }

    std::int64_t GetAssetID(int) const override { return assetId_; }
    bool IsWithheld(int, int) const override { return withheld_; }
    void GetPathText(std::string& out, int) const override { out = path_; }
    bool IsSameFile(const DirEntryRefCountPtr& other, int, int) const override {
        std::string theirs;
        if (other) other->GetPathText(theirs, 0);
        return !path_.empty() && theirs == path_;
    }
    double GetFileSize(int) const override { return size; }
    bool IsSpecialItem(int, int, int) const override { return special; }
    std::uint32_t GetUniqueID() const override { return unique ? unique : IDirEntry::GetUniqueID(); }
    CDataManager* GetDataManager() const override { return dataManager; }
    CDBAssetRec* LockAssetRec() override {
        ++locks;
        return &record;
    }
    void UnlockAssetRec(CDBAssetRec*) override { --locks; }
    void ReloadKeywords(int, int, int) override { ++reloads; }
    void SetMetadataDirty(int value) override { dirty = value; }
    void ClearKeywords(int) override { ++clears; }

    CDBAssetRec record;
    int locks = 0, reloads = 0, dirty = 0, clears = 0;
    double size = 0;
    bool special = false;
    std::uint32_t unique = 0;
    CDataManager* dataManager = nullptr;

private:
    std::int64_t assetId_;
    std::string path_;
    bool withheld_;
};

}  // namespace cat::test
