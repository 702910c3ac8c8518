#include "products/tolvex/options/options_template.h"

namespace opt {

bool ReadString(const CRegistryKey& key, const char* name, std::string& out) {
    for (sys::HKEY k : {key.ReadKey(), key.FallbackReadKey()}) {
        std::string text;
        if (k && sys::RegGetString(k, name, &text) == sys::ERROR_SUCCESS) {
            out = std::move(text);
            return true;
        }
    }
    return false;
}

}  // namespace opt
