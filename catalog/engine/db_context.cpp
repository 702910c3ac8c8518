#include "catalog/engine/db_context.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>

#include "platform/system/knownfolders.h"
#include "platform/system/registry.h"

namespace cat {

namespace {
std::mutex gLogLock;
constexpr const char* kServerKey = "Software\\QEL Systems\\DBLocalServer";
}  // namespace

CDBContext::~CDBContext() = default;

sys::DWORD CDBContext::ReadRebuildIndexes() {
    sys::HKEY key = nullptr;
    sys::DWORD value = 0;
    if (sys::RegOpenKeyEx(sys::HKEY_CURRENT_USER, kServerKey, 0, sys::KEY_READ, &key) == sys::ERROR_SUCCESS) {
        if (sys::RegGetDWORD(key, "RebuildIndexes", &value) != sys::ERROR_SUCCESS) value = 0;
        sys::RegCloseKey(key);
    }
    return value;
}

void CDBContext::WriteRebuildIndexes(sys::DWORD value) {
    sys::HKEY key = nullptr;
    if (sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, kServerKey, 0, nullptr, 0, sys::KEY_WRITE, nullptr, &key, nullptr) ==
        sys::ERROR_SUCCESS) {
        sys::RegSetDWORD(key, "RebuildIndexes", value);
        sys::RegCloseKey(key);
    }
}

int CDBContext::CheckKitResult(int kit) {
    if (kit == 0) {
        lastKitError_ = 0;
        lastKitErrorText_.clear();
        return DB_OK;
    }
    // A kit error other than a damaged data-file header asks the next first
    // connection of a process to rebuild every index.
    if (kit != xbase::e4data && mode_ != DB_MODE_READONLY) WriteRebuildIndexes(1);
    if (code4_) {
        lastKitError_ = code4_->errorCode != 0 ? code4_->errorCode : kit;
        lastKitErrorText_ = code4_->errorText();
        code4_->errorSet(0);
    } else {
        lastKitError_ = kit;
        lastKitErrorText_.clear();
    }
    LogError(DB_KIT_ERROR, "Error",
             "Codebase Error=" + std::to_string(lastKitError_) + " (" + std::to_string(kit) + "), file=, desc=" +
                 lastKitErrorText_ + "\n");
    return DB_KIT_ERROR;
}

int CDBContext::ReportWindowsError(int err) {
    lastOSError_ = err;
    lastOSErrorText_ = std::strerror(err);
    if (lastOSErrorText_.size() > 260) lastOSErrorText_.resize(260);
    LogError(DB_OS_ERROR, "Error", lastOSErrorText_);
    return DB_OS_ERROR;
}

void CDBContext::LogError(int code, const char* severity, const std::string& text) {
    // One entry: UTC time with milliseconds, the error type ("Codebase" for
    // kit errors, else the code), the severity and the description, which is
    // written as it stands.
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm {};
    gmtime_r(&t, &tm);
    char when[40];
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u.%03u", static_cast<unsigned>(tm.tm_year + 1900),
                  static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_hour),
                  static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec), static_cast<unsigned>(ms));
    std::string entry = when;
    entry += "; Error Type: ";
    entry += code == DB_KIT_ERROR ? std::string("Codebase") : std::to_string(code);
    entry += "; Error Severity: ";
    entry += severity ? severity : "";
    entry += "\n\tDescription: ";
    entry += text;
    entry += "\n\n";
    std::lock_guard<std::mutex> lock(gLogLock);
    std::ofstream log(sys::GetTempPath() / "DBErrors.log", std::ios::app | std::ios::binary);
    if (!log) return;
    log.write(entry.data(), static_cast<std::streamsize>(entry.size()));
}

void CDBContext::GatherNotifications() {
    gathered_ = std::make_unique<CDBUpdateNotif>();
    gathered_->path = path_;
}

void CDBContext::EndGathering(bool post) {
    if (post && gathered_ && gathered_->flags != 0) PostUpdateNotification(*gathered_);
    gathered_.reset();
}

int CDBContext::NotifyChange(unsigned flags, int delivery) {
    if (suppress_) return 1;
    if (optimizing_ && gathered_) {
        gathered_->flags |= flags;
        gathered_->delivery = delivery;
        return 1;
    }
    if (flags != 0) {
        CDBUpdateNotif n;
        n.path = path_;
        n.flags = flags;
        n.delivery = delivery;
        PostUpdateNotification(n);
    }
    return 1;
}

}  // namespace cat
