// Effect descriptions and shader files are read from outside: neither may
// crash the factory, whatever their bytes.
#include "platform/gfx/fx/custom.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string kernel;
    gfx::ParseShaderManifest(data, size, &kernel);
    auto factory = gfx::Factory::Create();
    gfx::PropertyBinding binding{"A", [](gfx::IUnknownBase*, const gfx::BYTE*, gfx::UINT32) { return gfx::S_OK; },
                                 nullptr};
    factory->RegisterEffectFromString(gfx::GUID{1, 2, 3, {}}, std::string_view(reinterpret_cast<const char*>(data), size),
                                      &binding, 1, [](gfx::IUnknownBase** out) -> gfx::HRESULT {
                                          *out = nullptr;
                                          return gfx::E_OUTOFMEMORY;
                                      });
    return 0;
}
