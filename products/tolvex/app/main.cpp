// The tolvex program. The application shell is not here yet: this starts the
// services that exist (the thread library), says what is present, and exits.
#include <cstdio>

#include <string>

#include "catalog/request/request_manager.h"
#include "core/threads/thread_lib.h"
#include "platform/system/locale.h"

int main() {
    // The catalog's pooled connections hold over a thousand table files.
    std::string reason;
    if (!cat::EnsureOpenFileLimit(cat::RequiredOpenFileLimit(), &reason)) {
        std::fprintf(stderr, "tolvex: the catalog cannot be opened: %s\n", reason.c_str());
        return 1;
    }
    if (!StartThreadLibrary(sys::GetUserDefaultLangID())) {
        std::fprintf(stderr, "tolvex: the thread library did not start\n");
        return 1;
    }
    std::printf(
        "tolvex: present: platform layers (system, parallel loops, graphics, user interface, xBase tables, "
        "image plug-ins), core services, bitmaps, plug-in host, metadata model, filter framework, "
        "layered document, catalog engine and tables, catalog requests, search and converters; "
        "the application window is not built yet\n");
    StopThreadLibrary();
    return 0;
}
