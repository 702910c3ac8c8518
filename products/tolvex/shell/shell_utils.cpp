#include "products/tolvex/shell/shell_utils.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/system/knownfolders.h"
#include "platform/system/messages.h"
#include "platform/system/thread.h"

extern char** environ;

int ShellOpenOrOpenWith(const std::string& file, const std::string& folder, const std::string& /*verb*/) {
    std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(file.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = 0;
    const int rc = posix_spawnp(&child, "xdg-open", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return 0;
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
}

int ValidateFileName(const std::string& name, const std::function<void(unsigned)>& showMessage) {
    auto refuse = [&](unsigned id) {
        if (showMessage) showMessage(id);
        return 0;
    };
    const char* blanks = " \t\r\n";
    const std::size_t first = name.find_first_not_of(blanks);
    if (first == std::string::npos) return refuse(kMsgBadFileName);
    if (name.find_first_of("\\/:*?\"<>|") != std::string::npos) return refuse(kMsgFileNameCharacters);
    const std::string trimmed = name.substr(first, name.find_last_not_of(blanks) - first + 1);
    if (trimmed == "." || trimmed == "..") return refuse(kMsgDotNames);
    if (trimmed.rfind('.') == 0) return refuse(kMsgBadFileName);
    return 1;
}

int IsDecimalNumberText(const std::u16string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
    bool dot = false;
    for (; i < text.size(); ++i) {
        if (text[i] == u'.') {
            if (dot) return 0;
            dot = true;
        } else if (text[i] < u'0' || text[i] > u'9') {
            return 0;
        }
    }
    return 1;
}

bool GetMyPicturesFolder(std::filesystem::path* folder) {
    std::filesystem::path p = sys::GetKnownFolderPath(sys::KnownFolder::Pictures);
    if (p.empty()) p = sys::GetKnownFolderPath(sys::KnownFolder::Documents);
    if (p.empty()) return false;
    *folder = p;
    return true;
}

namespace {
std::atomic<sys::DWORD> g_mainThread{0};
}

void SetApplicationMainThread() { g_mainThread = sys::GetCurrentThreadId(); }
bool IsApplicationMainThread() { return g_mainThread.load() == sys::GetCurrentThreadId(); }

int PostMessageWithRetry(sys::HWND window, sys::UINT message, sys::WPARAM wParam, sys::LPARAM lParam) {
    const auto pause = std::chrono::milliseconds(IsApplicationMainThread() ? 50 : 250);
    bool posted = false;
    for (int attempt = 0; attempt < 500; ++attempt) {
        posted = sys::PostMessage(window, message, wParam, lParam);
        if (posted || attempt == 499) break;
        std::this_thread::sleep_for(pause);
    }
    return posted ? 1 : 0;
}

int PostPointerMessage(sys::HWND window, sys::WPARAM wParam, void* pointer) {
    if (!sys::IsWindow(window)) return 0;
    auto box = std::make_unique<PostedPointer>(PostedPointer{pointer});
    return sys::PostMessageOwned(window, kPostedPointerMessage, wParam, std::move(box)) ? 1 : 0;
}
