#include "plugins/plugin_guard.h"

#include "platform/system/faultguard.h"

namespace plugguard {

bool Call(void (*fn)(void*), void* context) {
    bool threw = false;
    const sys::DWORD code = sys::RunGuarded([&] {
        try {
            fn(context);
        } catch (...) {
            threw = true;
        }
    });
    return code == 0 && !threw;
}

}  // namespace plugguard
