#include "core/registry/reg_key_monitor.h"

#include <system_error>

#include "platform/system/registry.h"
#include "platform/system/sync.h"
#include "platform/system/text.h"

using namespace sys;

RegKeyMonitor::~RegKeyMonitor() { Stop(); }

int RegKeyMonitor::Start(HKEY root, const char* subkey, Callback callback, std::uintptr_t userValue) {
    if (!root || !subkey || thread_.joinable()) return 0;
    if (Utf16Length(subkey) > kMaxSubkeyUnits) return 0;
    root_ = root;
    subkey_ = subkey;
    callback_ = callback;
    userValue_ = userValue;
    stopFlag_ = 0;
    stopEvent_ = CreateEvent(false, false);
    if (!stopEvent_) return 0;
    std::promise<void> armed;
    std::future<void> ready = armed.get_future();
    try {
        thread_ = std::thread(&RegKeyMonitor::Run, this, &armed);
    } catch (const std::system_error&) {
        CloseHandle(stopEvent_);
        stopEvent_ = nullptr;
        return 0;
    }
    ready.wait();  // the first watch is armed (or the key is missing)
    return 1;
}

void RegKeyMonitor::Stop() {
    if (!thread_.joinable()) return;
    stopFlag_ = 1;
    SetEvent(stopEvent_);
    thread_.join();
    CloseHandle(stopEvent_);
    stopEvent_ = nullptr;
}

void RegKeyMonitor::Run(std::promise<void>* armed) {
    HANDLE changed = CreateEvent(false, false);
    if (!changed) {
        armed->set_value();
        return;
    }
    HKEY key = nullptr;
    try {
        for (;;) {
            if (!key && RegOpenKeyEx(root_, subkey_.c_str(), 0, KEY_NOTIFY, &key) == ERROR_SUCCESS) {
                if (RegNotifyChangeKeyValue(key, TRUE_, REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_NAME, changed,
                                            TRUE_) != ERROR_SUCCESS) {
                    RegCloseKey(key);
                    key = nullptr;
                }
            }
            if (armed) {
                armed->set_value();
                armed = nullptr;
            }
            // Without an open key only the stop event can end the wait.
            const HANDLE handles[2] = {stopEvent_, changed};
            const DWORD waited = key ? WaitForMultipleObjects(2, handles, false, INFINITE)
                                     : WaitForSingleObject(stopEvent_, INFINITE);
            if (waited == WAIT_OBJECT_0 + 1) {
                RegCloseKey(key);
                key = nullptr;
                if (callback_) callback_(userValue_);
                continue;
            }
            if (stopFlag_ == 1) break;
        }
    } catch (...) {
    }
    if (armed) armed->set_value();
    if (key) RegCloseKey(key);
    CloseHandle(changed);
}
