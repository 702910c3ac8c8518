// A file operation as the data manager runs it: its owner window, whether
// the open frames are told of it, its procedure and completion, and the
// entry that carries it out. The directory-entry model fills it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "catalog/access/catalog_callbacks.h"
#include "core/containers/dir_entry.h"

class CDataManager;

struct CFileOp {
    cat::WindowHandle owner = nullptr;
    int bracket = 0;  // 1: the open frames are told when it starts and ends
    std::function<void(cat::WindowHandle, CFileOp*, CDataManager*, int* result)> procedure;
    std::function<void(void* context)> completion;
    void* completionContext = nullptr;
    DirEntryRefCountPtr target;
    // Carries the operation out on the target entry: its result code.
    std::function<int(const DirEntryRefCountPtr& target, CFileOp*)> perform;
};

// One step of a file operation.
struct CFileOpStep {
    void* owner = nullptr;
    std::uint32_t flags = 0;
    DirEntryRefCountPtr entry;
    std::string source, target;
    std::int64_t counters[7] = {0, 0, 0, 0, 0, 0, 0};
};
