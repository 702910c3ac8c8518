#include "plugin_harness.h"

#include <algorithm>

namespace harness {

std::string PluginPath(const char* file) {
    const char* dir = std::getenv("TOLVEX_PLUGIN_DIR");
    return std::string(dir && *dir ? dir : TOLVEX_PLUGIN_DIR) + "/" + file;
}

Plugin::Plugin(const char* file) {
    m_lib = dlopen(PluginPath(file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_lib) return;
    init = Fn<apl::PfnInitW>("IDP_InitW");
    info = Fn<apl::PfnGetPlugInInfoW>("IDP_GetPlugInInfoW");
    error = Fn<apl::PfnGetErrorW>("IDP_GetErrorW");
    open = Fn<apl::PfnOpenImageW>("IDP_OpenImageW");
    close = Fn<apl::PfnCloseImage>("IDP_CloseImage");
    imageInfo = Fn<apl::PfnGetImageInfo>("IDP_GetImageInfo");
    pageInfo = Fn<apl::PfnGetPageInfoW>("IDP_GetPageInfoW");
    autoRotated = Fn<apl::PfnIsAutoRotated>("IDP_IsAutoRotated");
    decode = Fn<apl::PfnPageDecode>("IDP_PageDecode");
    start = Fn<apl::PfnPageDecodeStart>("IDP_PageDecodeStart");
    step = Fn<apl::PfnPageDecodeStep>("IDP_PageDecodeStep");
    stop = Fn<apl::PfnPageDecodeStop>("IDP_PageDecodeStop");
    profile = Fn<apl::PfnGetColorProfileW>("IDP_GetColorProfileW");
    apl::HostInfo host{};
    if (init) init(&host);
}

Plugin::~Plugin() {
    if (m_lib) dlclose(m_lib);
}

static int Ensure(void* context, unsigned count, std::int32_t* available, void*) {
    auto* s = static_cast<MemorySource*>(context);
    const std::size_t have = std::min<std::size_t>(s->visible, static_cast<std::size_t>(s->size));
    if (available) *available = static_cast<std::int32_t>(have);
    return count <= have ? 1 : 0;
}

MemorySource::MemorySource(const std::vector<std::uint8_t>& bytes, std::size_t vis) : visible(vis) {
    size = static_cast<std::int32_t>(bytes.size());
    desc.flags = apl::kSourceNotAFile;
    desc.data = bytes.data();
    desc.size = size;
    desc.ensureBytes = Ensure;
    desc.context = this;
}

void Dib::Pixel(int x, int y, unsigned rgba[4]) const {
    const std::uint8_t* row = bits.data() + static_cast<std::size_t>(height - 1 - y) * stride;
    switch (bpp) {
        case 8: rgba[0] = rgba[1] = rgba[2] = row[x]; rgba[3] = 255; break;
        case 16: {
            std::uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            rgba[0] = rgba[1] = rgba[2] = v;
            rgba[3] = 65535;
            break;
        }
        case 24: rgba[2] = row[3 * x]; rgba[1] = row[3 * x + 1]; rgba[0] = row[3 * x + 2]; rgba[3] = 255; break;
        case 32: rgba[2] = row[4 * x]; rgba[1] = row[4 * x + 1]; rgba[0] = row[4 * x + 2]; rgba[3] = row[4 * x + 3]; break;
        case 64: {
            std::uint16_t v[4];
            std::memcpy(v, row + 8 * x, 8);
            for (int i = 0; i < 4; ++i) rgba[i] = v[i];
            break;
        }
        default: rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    }
}

Dib ReadDib(sys::HGLOBAL block) {
    Dib d;
    if (!block) return d;
    const auto* bih = static_cast<const sys::BITMAPINFOHEADER*>(apl::LockBlock(block));
    d.width = bih->biWidth;
    d.height = bih->biHeight;
    d.bpp = bih->biBitCount;
    d.compression = bih->biCompression;
    d.paletteCount = static_cast<int>(bih->biClrUsed);
    d.stride = ((d.width * d.bpp + 31) / 32) * 4;
    const auto* bits = reinterpret_cast<const std::uint8_t*>(bih) + bih->biSize + 4 * d.paletteCount;
    d.bits.assign(bits, bits + static_cast<std::size_t>(d.stride) * std::max(d.height, 0));
    apl::FreeBlock(block);
    return d;
}

int DecodeOnce(const Plugin& p, const std::vector<std::uint8_t>& bytes, int page, const apl::DecodeRequest& request,
               Dib& out, std::uint32_t* resultFlags) {
    MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    int rc = p.open(&src.desc, &h);
    if (rc) return rc;
    apl::DecodeRequest req = request;
    req.page = page;
    apl::DecodeResult res{};
    rc = p.decode(h, &req, &res);
    if (rc == 0) {
        out = ReadDib(res.dib);
        if (resultFlags) *resultFlags = res.flags;
    }
    p.close(h);
    return rc;
}

apl::DecodeRequest Request(int page, int width, int height, int flags) {
    apl::DecodeRequest r{};
    r.page = page;
    r.width = width;
    r.height = height;
    r.flags = flags;
    r.fitMode = 1;
    return r;
}

}  // namespace harness
