// Loads one of our .apl decoders with dlopen and calls its entry points the
// way the host does.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/plugins/abi/decoder_abi.h"

namespace harness {

std::string PluginPath(const char* file);

class Plugin {
public:
    explicit Plugin(const char* file);
    ~Plugin();
    bool Loaded() const { return m_lib != nullptr; }
    void* Sym(const char* name) const { return m_lib ? dlsym(m_lib, name) : nullptr; }
    template <class F>
    F Fn(const char* name) const { return reinterpret_cast<F>(Sym(name)); }

    apl::PfnInitW init = nullptr;
    apl::PfnGetPlugInInfoW info = nullptr;
    apl::PfnGetErrorW error = nullptr;
    apl::PfnOpenImageW open = nullptr;
    apl::PfnCloseImage close = nullptr;
    apl::PfnGetImageInfo imageInfo = nullptr;
    apl::PfnGetPageInfoW pageInfo = nullptr;
    apl::PfnIsAutoRotated autoRotated = nullptr;
    apl::PfnPageDecode decode = nullptr;
    apl::PfnPageDecodeStart start = nullptr;
    apl::PfnPageDecodeStep step = nullptr;
    apl::PfnPageDecodeStop stop = nullptr;
    apl::PfnGetColorProfileW profile = nullptr;

private:
    void* m_lib = nullptr;
};

// A memory source over a byte vector; `visible` bytes are all the source
// ever makes available (the rest "has not arrived").
struct MemorySource {
    explicit MemorySource(const std::vector<std::uint8_t>& bytes, std::size_t visible = SIZE_MAX);
    apl::ImageSourceDesc desc{};
    std::size_t visible;
    std::int32_t size;
};

// A decoded packed DIB, read back.
struct Dib {
    int width = 0, height = 0, bpp = 0;
    std::uint32_t compression = 0;
    int paletteCount = 0;
    std::vector<std::uint8_t> bits;   // rows bottom-up, as in the block
    int stride = 0;
    // Pixel of row y counted from the top, as R, G, B, A (16-bit for deep formats, 8-bit otherwise).
    void Pixel(int x, int y, unsigned rgba[4]) const;
};

// Takes over a packed DIB block (and frees it).
Dib ReadDib(sys::HGLOBAL block);

// Opens, decodes page `page` with the request and closes; returns the code.
int DecodeOnce(const Plugin& p, const std::vector<std::uint8_t>& bytes, int page, const apl::DecodeRequest& request,
               Dib& out, std::uint32_t* resultFlags = nullptr);

apl::DecodeRequest Request(int page = 0, int width = 0, int height = 0, int flags = 0);

// The built standard and raw decoder plug-ins, loaded once for the process.
inline Plugin& Std() {
    static Plugin p(apl::kStandardDecoderFile);
    return p;
}
inline Plugin& Raw() {
    static Plugin p(apl::kRawDecoderFile);
    return p;
}

}  // namespace harness
