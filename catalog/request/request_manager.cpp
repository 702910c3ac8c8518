#include "catalog/request/request_manager.h"

#include <sys/resource.h>

#include <cstdio>

#include "catalog/request/async_query_manager.h"
#include "catalog/request/connection_manager.h"
#include "catalog/convert/db_converters.h"
#include "platform/system/eventlog.h"

namespace cat {

namespace {

// The catalog handles are bound to this manager's protocol objects.
CProtocols* resolveProtocol(int kind) {
    CDatabaseRequestManager& manager = GetDatabaseRequestManager();
    return kind == HANDLE_MEMORY ? static_cast<CProtocols*>(&manager.Memory())
                                 : static_cast<CProtocols*>(&manager.Local());
}

const bool kResolverInstalled = (SetProtocolResolver(&resolveProtocol), true);

// The files one connection holds open: three per table (data, index, memo)
// for the catalog's tables, its metadata tables and thumbnail tables, with
// room to spare.
constexpr int kFilesPerConnection = 160;
// What the rest of the program (images, plug-ins, the kit's own files)
// needs besides.
constexpr int kFilesBesides = 512;

}  // namespace

CDatabaseRequestManager::CDatabaseRequestManager() {
    (void)kResolverInstalled;
    // Older catalogs are converted by the converters of this program.
    RegisterCatalogConverters();
}

CDatabaseRequestManager::~CDatabaseRequestManager() = default;

CDatabaseRequestManager& GetDatabaseRequestManager() {
    static CDatabaseRequestManager manager;
    return manager;
}

int CDatabaseRequestManager::Start(CNotificationHandlers* handler) {
    local_.SetNotificationHandler(handler);
    return async_.Start(7) != 0 ? 1 : 0;
}

int CDatabaseRequestManager::Stop() { return async_.Stop(); }

int CDatabaseRequestManager::Shutdown() { return async_.Stop(); }

int RequiredOpenFileLimit() { return CConnectionManager::kDefaultLimit * kFilesPerConnection + kFilesBesides; }

bool EnsureOpenFileLimit(int required, std::string* reason) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        if (reason) *reason = "the open-file limit of the process cannot be read";
        return false;
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < static_cast<rlim_t>(required)) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= static_cast<rlim_t>(required)
                              ? static_cast<rlim_t>(required)
                              : limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= static_cast<rlim_t>(required)) return true;
    if (reason) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "the catalog needs %d open files, but this session allows at most %llu "
                      "(raise the hard limit, for example with \"ulimit -Hn %d\", and start again)",
                      required, static_cast<unsigned long long>(limit.rlim_max), required);
        *reason = text;
    }
    return false;
}

int StartCatalogRequestLayer(CNotificationHandlers* handler) {
    std::string reason;
    if (!EnsureOpenFileLimit(RequiredOpenFileLimit(), &reason)) {
        const std::string message = "The catalog cannot be opened: " + reason + ".";
        sys::DebugOutString(message + "\n");
        std::fprintf(stderr, "%s\n", message.c_str());
        return 0;
    }
    if (GetDatabaseRequestManager().Start(handler) != 1) return 0;
    if (CConnectionManager::Instance().Start(CConnectionManager::kDefaultLimit) != REQUEST_SUCCESS) return 0;
    if (!CAsyncQueryManager::Instance().StartTimeoutThread(&ReturnJobConnection)) return 0;
    return 1;
}

int StopCatalogRequestLayer() {
    (void)GetDatabaseRequestManager().Stop();
    return 1;
}

int CloseCatalogRequestLayer() {
    CAsyncQueryManager::Instance().Shutdown();
    CConnectionManager::Instance().Shutdown();
    (void)GetDatabaseRequestManager().Shutdown();
    return 1;
}

}  // namespace cat
