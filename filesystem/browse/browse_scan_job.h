// One browse or scan request: the meeting point of the worker threads that
// list and scan and the window that asked. Workers ask it whether to stop,
// the manager cancels it, and it reports to the window through the
// process-wide call-backs the application installs at start-up. A job also
// serves synchronous listings (no window, no running-job list), where it only
// carries the cancel test.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/containers/dir_entry.h"
#include "core/containers/ref_count_ptr.h"
#include "platform/system/messages.h"

class CDataManager;
class CBrowseScanJob;

// An outside cancel request: a non-zero quit flag cancels the job.
struct CQuitFlag {
    std::atomic<int> quit{0};
};

// The manager's list of running jobs; its lock is taken before any job's.
class CBrowseScanJobList {
public:
    std::recursive_mutex& Lock() { return lock_; }
    void Add(CBrowseScanJob* job);
    void Remove(CBrowseScanJob* job);
    // A copy, taken under the list's lock.
    std::vector<CBrowseScanJob*> Jobs();

private:
    friend class CBrowseScanJob;
    std::recursive_mutex lock_;
    std::vector<CBrowseScanJob*> jobs_;
};

// The eleven call-backs a job reports through; each may be null. The first
// argument is the job's window.
struct BrowseJobCallbacks {
    void (*browseFinished)(sys::HWND window, int code, void* identity) = nullptr;
    void (*progress)(sys::HWND window, int done, int total) = nullptr;
    void (*scanFinished)(sys::HWND window, CDirRefTable* table) = nullptr;  // the receiver owns the table
    void (*partialTable)(sys::HWND window, CDirRefTable* table) = nullptr;
    void (*finalTable)(sys::HWND window, CDirRefTable* table) = nullptr;
    void (*browseFinishedTables)(sys::HWND window) = nullptr;
    void (*entryChanged)(sys::HWND window, int uniqueId) = nullptr;
    void (*entryScanned)(sys::HWND window, DirEntryRefCountPtr* entry) = nullptr;  // the receiver frees it
    void (*secondPassCount)(sys::HWND window, int count) = nullptr;
    int (*entryHook)(sys::HWND window, DirEntryRefCountPtr* entry, int begin) = nullptr;
    int (*scanStepHook)(sys::HWND window) = nullptr;
};

void SetBrowseJobCallbacks(const BrowseJobCallbacks& callbacks);

enum BROWSE_JOB_STATE : int {
    BJS_CREATED = 0,
    BJS_LISTING = 1,
    BJS_LISTED = 2,
    BJS_SCANNING = 3,
    BJS_SCANNED = 4,
    BJS_CANCELLED = 101,
};

class CBrowseScanJob {
public:
    // entryNotification: 0 none, 1 post the unique id of a changed entry,
    // 2 post a copy of each scanned entry's handle.
    CBrowseScanJob(CDataManager* dataManager, CBrowseScanJobList* runningJobs, int scanKind, int entryNotification,
                   RefCountPtr<CQuitFlag> cancelToken, const sys::HWND* window, int releaseAfterBrowse,
                   int tableResults, int postScanFinished, int attachTable);
    ~CBrowseScanJob();
    CBrowseScanJob(const CBrowseScanJob&) = delete;
    CBrowseScanJob& operator=(const CBrowseScanJob&) = delete;

    void Cancel();
    int GetState() const;
    int IsCancelled();
    void SetEntries(const CDirRefTable& entries);
    DirEntryRefCountPtr GetEntry(int index) const { return entries_.GetAt(index); }
    int GetEntryCount() const { return entries_.GetCount(); }
    int GetTotal() const { return total_; }
    int GetRemaining() const { return remaining_; }

    void BeginBrowse();
    void EndBrowse(int notify);
    void BeginScan();
    void EntryScanned(const DirEntryRefCountPtr& entry, int changed);
    void EntryRescanned(const DirEntryRefCountPtr& entry, int index, int count);
    void PostSecondPassCount(int n);
    void PostPartialTable(CDirRefTable* table);
    void PostFinalTable(CDirRefTable* table);
    void PostScanFinished();
    void PostPercent(int percent);
    int QueryEntry(const DirEntryRefCountPtr& entry);
    void EntryDone(const DirEntryRefCountPtr& entry);
    int QueryScanStep();
    void EndScan();
    // Frees a heap job once neither a browse nor a scan thread is registered
    // in it; true when it did (the job is gone then).
    bool ReleaseIfIdle();

    int GetScanKind() const { return scanKind_; }
    int GetTableResults() const { return tableResults_; }
    CDataManager* GetDataManager() const { return dataManager_; }

private:
    void PostProgress(int done, int total);
    sys::HWND Window() const { return window_ ? *window_ : nullptr; }
    // Whether the caller, holding the lock, is the one to free the job: no
    // thread registered and nobody claimed it before (the ends of browse and
    // scan may meet).
    bool ClaimReleaseLocked();

    CDataManager* dataManager_;
    CBrowseScanJobList* runningJobs_;
    void* identity_;
    int entryNotification_;
    mutable std::recursive_mutex lock_;
    int state_ = BJS_CREATED;
    RefCountPtr<CQuitFlag> cancelToken_;
    std::uint32_t browseThread_ = 0;
    std::uint32_t scanThread_ = 0;
    std::atomic<int> cancelFlag_{0};
    int releaseAfterBrowse_;
    int tableResults_;
    int scanKind_;
    int postScanFinished_;
    int attachTable_;
    CDirRefTable entries_;
    int remaining_ = 0;
    int total_ = 0;
    sys::HWND* window_ = nullptr;
    bool released_ = false;
};
