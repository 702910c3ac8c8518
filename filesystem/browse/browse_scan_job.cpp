#include "filesystem/browse/browse_scan_job.h"

#include <algorithm>

#include "core/threads/thread_lib.h"
#include "filesystem/entries/dir_entry.h"

namespace {

std::mutex g_callbacksLock;
BrowseJobCallbacks g_callbacks;

BrowseJobCallbacks Callbacks() {
    std::lock_guard<std::mutex> l(g_callbacksLock);
    return g_callbacks;
}

// Thread-library priority level "above normal".
constexpr int kAboveNormal = 3;

}  // namespace

void SetBrowseJobCallbacks(const BrowseJobCallbacks& callbacks) {
    std::lock_guard<std::mutex> l(g_callbacksLock);
    g_callbacks = callbacks;
}

// ---- the running-job list -------------------------------------------------------------------

void CBrowseScanJobList::Add(CBrowseScanJob* job) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    jobs_.push_back(job);
}

void CBrowseScanJobList::Remove(CBrowseScanJob* job) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
}

std::vector<CBrowseScanJob*> CBrowseScanJobList::Jobs() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    return jobs_;
}

// ---- the job --------------------------------------------------------------------------------

CBrowseScanJob::CBrowseScanJob(CDataManager* dataManager, CBrowseScanJobList* runningJobs, int scanKind,
                               int entryNotification, RefCountPtr<CQuitFlag> cancelToken, const sys::HWND* window,
                               int releaseAfterBrowse, int tableResults, int postScanFinished, int attachTable)
    : dataManager_(dataManager),
      runningJobs_(runningJobs),
      identity_(this),
      entryNotification_(entryNotification),
      cancelToken_(std::move(cancelToken)),
      releaseAfterBrowse_(releaseAfterBrowse),
      tableResults_(tableResults),
      scanKind_(scanKind),
      postScanFinished_(postScanFinished),
      attachTable_(attachTable) {
    if (runningJobs_) runningJobs_->Add(this);
    if (window) window_ = new sys::HWND(*window);
}

CBrowseScanJob::~CBrowseScanJob() {
    if (runningJobs_) runningJobs_->Remove(this);
    delete window_;
    window_ = nullptr;
    entries_.RemoveAll();
    cancelToken_.Release();
}

void CBrowseScanJob::Cancel() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    state_ = BJS_CANCELLED;
    cancelFlag_.exchange(1);
    // The workers reach their next cancel test sooner.
    if (browseThread_) ThreadLib_SetThreadPriority(browseThread_, kAboveNormal);
    if (scanThread_) ThreadLib_SetThreadPriority(scanThread_, kAboveNormal);
}

int CBrowseScanJob::GetState() const {
    std::lock_guard<std::recursive_mutex> l(lock_);
    return state_;
}

int CBrowseScanJob::IsCancelled() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (state_ == BJS_CANCELLED) return 1;
    if (cancelToken_ && cancelToken_->quit.load() != 0) {
        state_ = BJS_CANCELLED;
        return 1;
    }
    return 0;
}

void CBrowseScanJob::SetEntries(const CDirRefTable& entries) {
    entries_ = entries;
    CUniqueIDSet seen;
    int distinct = 0;
    for (const DirEntryRefCountPtr& entry : entries_) {
        if (!entry) continue;
        const int id = static_cast<int>(entry->GetUniqueID());
        if (seen.Contains(id)) continue;
        seen.Insert(id);
        ++distinct;
    }
    total_ = distinct;
    remaining_ = distinct;
}

void CBrowseScanJob::PostProgress(int done, int total) {
    const BrowseJobCallbacks cb = Callbacks();
    if (Window() && cb.progress) cb.progress(Window(), done, total);
}

void CBrowseScanJob::BeginBrowse() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (state_ != BJS_CANCELLED) state_ = BJS_LISTING;
    browseThread_ = ThreadLib_GetCurrentThreadId();
}

void CBrowseScanJob::EndBrowse(int notify) {
    bool release = false;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (state_ != BJS_CANCELLED) {
            state_ = BJS_LISTED;
            const BrowseJobCallbacks cb = Callbacks();
            if (notify && Window()) {
                if (tableResults_ && cb.browseFinishedTables)
                    cb.browseFinishedTables(Window());
                else if (cb.browseFinished)
                    cb.browseFinished(Window(), 1, identity_);
            }
        }
        browseThread_ = 0;
        release = releaseAfterBrowse_ && ClaimReleaseLocked();
    }
    if (release) delete this;
}

void CBrowseScanJob::BeginScan() {
    std::unique_lock<std::recursive_mutex> list;
    if (runningJobs_) list = std::unique_lock<std::recursive_mutex>(runningJobs_->Lock());
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (state_ != BJS_CANCELLED) {
        state_ = BJS_SCANNING;
        PostProgress(0, entries_.GetCount());
    }
    scanThread_ = ThreadLib_GetCurrentThreadId();
}

void CBrowseScanJob::EntryScanned(const DirEntryRefCountPtr& entry, int changed) {
    const BrowseJobCallbacks cb = Callbacks();
    if (entryNotification_ == 1) {
        if (changed && !IsCancelled() && Window() && cb.entryChanged && entry)
            cb.entryChanged(Window(), static_cast<int>(entry->GetUniqueID()));
    } else if (entryNotification_ == 2) {
        if (!IsCancelled() && Window() && cb.entryScanned) cb.entryScanned(Window(), new DirEntryRefCountPtr(entry));
    }
    --remaining_;
    if (Window()) PostProgress(total_ - remaining_, total_);
}

void CBrowseScanJob::EntryRescanned(const DirEntryRefCountPtr& entry, int index, int count) {
    const BrowseJobCallbacks cb = Callbacks();
    if (!IsCancelled() && Window() && cb.entryChanged && entry)
        cb.entryChanged(Window(), static_cast<int>(entry->GetUniqueID()));
    PostProgress(index + 1, count);
}

void CBrowseScanJob::PostSecondPassCount(int n) {
    const BrowseJobCallbacks cb = Callbacks();
    if (Window() && cb.secondPassCount) cb.secondPassCount(Window(), n);
}

void CBrowseScanJob::PostPartialTable(CDirRefTable* table) {
    const BrowseJobCallbacks cb = Callbacks();
    if (Window() && cb.partialTable)
        cb.partialTable(Window(), table);
    else
        delete table;  // nobody to own it
}

void CBrowseScanJob::PostFinalTable(CDirRefTable* table) {
    const BrowseJobCallbacks cb = Callbacks();
    if (Window() && cb.finalTable)
        cb.finalTable(Window(), table);
    else
        delete table;
}

void CBrowseScanJob::PostScanFinished() {
    const BrowseJobCallbacks cb = Callbacks();
    if (!Window() || !cb.scanFinished) return;
    cb.scanFinished(Window(), attachTable_ ? new CDirRefTable(entries_) : nullptr);
}

void CBrowseScanJob::PostPercent(int percent) { PostProgress(percent, 100); }

int CBrowseScanJob::QueryEntry(const DirEntryRefCountPtr& entry) {
    const BrowseJobCallbacks cb = Callbacks();
    if (!Window() || !cb.entryHook) return 1;
    DirEntryRefCountPtr copy = entry;
    return cb.entryHook(Window(), &copy, 1);
}

void CBrowseScanJob::EntryDone(const DirEntryRefCountPtr& entry) {
    const BrowseJobCallbacks cb = Callbacks();
    if (!Window() || !cb.entryHook) return;
    DirEntryRefCountPtr copy = entry;
    cb.entryHook(Window(), &copy, 0);
}

int CBrowseScanJob::QueryScanStep() {
    const BrowseJobCallbacks cb = Callbacks();
    if (!Window() || !cb.scanStepHook) return 1;
    return cb.scanStepHook(Window());
}

void CBrowseScanJob::EndScan() {
    bool release = false;
    {
        std::unique_lock<std::recursive_mutex> list;
        if (runningJobs_) list = std::unique_lock<std::recursive_mutex>(runningJobs_->Lock());
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (state_ != BJS_CANCELLED) {
            state_ = BJS_SCANNED;
            if (remaining_ == 0 && postScanFinished_) {
                bool anyScanning = false;
                if (runningJobs_) {
                    for (CBrowseScanJob* job : runningJobs_->jobs_)
                        if (job->GetState() == BJS_SCANNING) anyScanning = true;
                }
                if (!anyScanning) PostScanFinished();
            }
        }
        scanThread_ = 0;
        release = ClaimReleaseLocked();
    }
    if (release) delete this;
}

bool CBrowseScanJob::ClaimReleaseLocked() {
    if (browseThread_ != 0 || scanThread_ != 0 || released_) return false;
    released_ = true;
    return true;
}

bool CBrowseScanJob::ReleaseIfIdle() {
    bool release = false;
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        release = ClaimReleaseLocked();
    }
    if (release) delete this;
    return release;
}
