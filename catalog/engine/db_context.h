// The kit context of one catalog connection, as every table sees it: the
// catalog folder and open mode, the xBase kit context, the kept kit and
// system errors with the error log, the optimisation window's flags and the
// connection's change notifications. The connection that assembles a
// catalog derives from it and sets it up.
#pragma once

#include <memory>
#include <string>

#include "catalog/engine/db_codes.h"
#include "catalog/engine/db_update_notif.h"
#include "platform/system/wintypes.h"
#include "platform/xbase/code4.h"

namespace cat {

class CDBContext {
public:
    CDBContext() = default;
    virtual ~CDBContext();
    CDBContext(const CDBContext&) = delete;
    CDBContext& operator=(const CDBContext&) = delete;

    // 0 gives 1013 and clears the kept kit error; anything else keeps the
    // kit's error code and text, clears the kit's error state and gives 1015.
    int CheckKitResult(int kit);
    // Keeps errno and its message, logs it, gives 1014.
    int ReportWindowsError(int err);
    // Appends a line to "DBErrors.log" in the temporary folder.
    void LogError(int code, const char* severity, const std::string& text);

    // Posts an update notification of the change flags, or, while an
    // optimisation window gathers them, adds them to the window's one.
    // Nothing while notifications are suppressed. Always 1.
    int NotifyChange(unsigned flags, int delivery);

    bool IsConnected() const { return code4_ != nullptr; }
    const std::string& Path() const { return path_; }  // always ends in '/'
    int OpenMode() const { return mode_; }
    bool IsOptimizing() const { return optimizing_; }
    unsigned OptimizationFlags() const { return optFlags_; }
    bool SuppressNotifications() const { return suppress_; }
    void SetSuppressNotifications(bool on) { suppress_ = on; }
    xbase::Code4* Code4() const { return code4_.get(); }
    int LastKitError() const { return lastKitError_; }
    const std::string& LastKitErrorText() const { return lastKitErrorText_; }
    int LastOSError() const { return lastOSError_; }
    const std::string& LastOSErrorText() const { return lastOSErrorText_; }

protected:
    // Starts gathering the change notifications of an optimisation window.
    void GatherNotifications();
    // Ends the gathering; with post, the gathered flags (if any) are posted.
    void EndGathering(bool post);

    // "RebuildIndexes" under the current user's engine key (0 when absent):
    // set after a kit error, so the next first connection of a process
    // rebuilds every index.
    static sys::DWORD ReadRebuildIndexes();
    static void WriteRebuildIndexes(sys::DWORD value);

    std::unique_ptr<xbase::Code4> code4_;
    std::string path_;
    int mode_ = DB_MODE_SHARED;
    int lastKitError_ = 0;
    std::string lastKitErrorText_;
    int lastOSError_ = 0;
    std::string lastOSErrorText_;
    bool optimizing_ = false;
    unsigned optFlags_ = 0;
    bool suppress_ = false;

private:
    std::unique_ptr<CDBUpdateNotif> gathered_;
};

}  // namespace cat
