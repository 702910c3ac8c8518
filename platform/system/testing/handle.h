#pragma once

// Test support: an owned kernel handle that also converts to HANDLE, so that
// test code can pass it straight to the calls it exercises.

#include "platform/system/sync.h"

namespace sys::testing {

class Handle : public UniqueHandle {
public:
    using UniqueHandle::UniqueHandle;
    operator HANDLE() const { return get(); }
};

}  // namespace sys::testing
