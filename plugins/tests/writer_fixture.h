// Shared set-up of the writer tests: the standard decoder and encoder in the
// plug-in folder, bitmaps of every pixel format filled with a smooth pattern,
// and the pixels of a written file read back.
#pragma once

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/pimage/bitmap/dib_factory.h"
#include "plugins/image.h"
#include "plugins/image_file_writer.h"
#include "plugins/tests/plugin_test_env.h"

class CMetadataList;

namespace writertest {

// The size of the test pictures.
inline constexpr int kW = 40, kH = 28;

inline const std::string kDecoder = std::string(STANDARD_PLUGIN_DIR) + "/IDE_QELStd.apl";
inline const std::string kEncoder = std::string(STANDARD_PLUGIN_DIR) + "/IE_QELStd.apl";

// The source bitmaps of the round trips.
enum class Src { Bgr24, Bgra32, Rgba64, Rgb64, Grey16, Grey8, Pal8, Grey1 };

inline const char* SrcName(Src s) {
    switch (s) {
        case Src::Bgr24: return "24-bit";
        case Src::Bgra32: return "32-bit with alpha";
        case Src::Rgba64: return "64-bit with alpha";
        case Src::Rgb64: return "64-bit opaque";
        case Src::Grey16: return "16-bit grey";
        case Src::Grey8: return "8-bit grey";
        case Src::Pal8: return "8-bit palette";
        case Src::Grey1: return "1-bit";
    }
    return "";
}

// The pattern as 16-bit R, G, B, A of pixel (x, y), y from the top. The
// alpha has a transparent corner and a half-transparent band.
inline void Pattern16(Src s, int x, int y, int w, int h, std::uint16_t out[4]) {
    const unsigned r = static_cast<unsigned>(x * 65535 / (w - 1));
    const unsigned g = static_cast<unsigned>(y * 65535 / (h - 1));
    const unsigned b = static_cast<unsigned>(((x + y) * 65535) / (w + h - 2));
    const bool alpha = s == Src::Bgra32 || s == Src::Rgba64;
    const unsigned a = !alpha ? 65535u : (x < 4 && y < 4) ? 0u : (y % 8 < 2) ? 32896u : 65535u;
    switch (s) {
        case Src::Grey16:
        case Src::Grey8:
        case Src::Grey1: {
            const unsigned v = (r + g) / 2;
            const unsigned grey = s == Src::Grey1 ? ((x + y) % 3 == 0 ? 65535u : 0u) : v;
            out[0] = out[1] = out[2] = static_cast<std::uint16_t>(grey);
            out[3] = 65535;
            return;
        }
        case Src::Pal8: {
            // 64 colours: a palette image.
            const unsigned i = static_cast<unsigned>((x / 4) % 8 + 8 * ((y / 4) % 8));
            out[0] = static_cast<std::uint16_t>((i & 7) * 9362);
            out[1] = static_cast<std::uint16_t>((i >> 3) * 9362);
            out[2] = static_cast<std::uint16_t>(((i * 37) & 0xFF) * 257);
            out[3] = 65535;
            return;
        }
        default:
            out[0] = static_cast<std::uint16_t>(r);
            out[1] = static_cast<std::uint16_t>(g);
            out[2] = static_cast<std::uint16_t>(b);
            out[3] = static_cast<std::uint16_t>(a);
    }
}

inline std::uint8_t To8(std::uint16_t v) { return static_cast<std::uint8_t>((v + 128u) / 257u); }

inline CDIBPtr MakeSource(Src s, int w, int h) {
    auto factory = GetDIBFactory();
    CDIBPtr dib;
    std::vector<RGBQUAD> palette;
    switch (s) {
        case Src::Bgr24: dib = factory->GetDIB(w, h, 24); break;
        case Src::Bgra32: dib = factory->GetDIB(w, h, 32); break;
        case Src::Rgba64:
        case Src::Rgb64: dib = factory->GetDIB(w, h, 64); break;
        case Src::Grey16: dib = factory->GetDIB(w, h, 16, 0, nullptr, nullptr, true); break;
        case Src::Grey8:
            for (int i = 0; i < 256; ++i) palette.push_back(RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
            dib = factory->GetDIB(w, h, 8, 256, palette.data());
            break;
        case Src::Pal8:
            for (int i = 0; i < 64; ++i) {
                std::uint16_t c[4];
                Pattern16(s, (i % 8) * 4, (i / 8) * 4, w, h, c);
                palette.push_back(RGBQUAD{To8(c[2]), To8(c[1]), To8(c[0]), 0});
            }
            dib = factory->GetDIB(w, h, 8, 64, palette.data());
            break;
        case Src::Grey1:
            palette = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
            dib = factory->GetDIB(w, h, 1, 2, palette.data());
            break;
    }
    if (dib.IsEmpty()) return dib;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = dib->GetScanLine(h - 1 - y);
        for (int x = 0; x < w; ++x) {
            std::uint16_t c[4];
            Pattern16(s, x, y, w, h, c);
            switch (s) {
                case Src::Bgr24: row[3 * x] = To8(c[2]); row[3 * x + 1] = To8(c[1]); row[3 * x + 2] = To8(c[0]); break;
                case Src::Bgra32:
                    row[4 * x] = To8(c[2]); row[4 * x + 1] = To8(c[1]); row[4 * x + 2] = To8(c[0]); row[4 * x + 3] = To8(c[3]);
                    break;
                case Src::Rgba64:
                case Src::Rgb64: std::memcpy(row + 8 * x, c, 8); break;
                case Src::Grey16: std::memcpy(row + 2 * x, c, 2); break;
                case Src::Grey8: row[x] = To8(c[0]); break;
                case Src::Pal8: row[x] = static_cast<std::uint8_t>((x / 4) % 8 + 8 * ((y / 4) % 8)); break;
                case Src::Grey1:
                    if (c[0]) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
                    else row[x >> 3] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
                    break;
            }
        }
    }
    return dib;
}

// A read-back picture: 16-bit R, G, B, A per pixel, rows from the top.
struct Pixels {
    int width = 0, height = 0;
    bool deep = false;  // the file kept 16 bits a sample
    std::vector<std::uint16_t> rgba;
    const std::uint16_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

inline Pixels FromDIB(const CDIBPtr& dib) {
    Pixels p;
    p.width = dib->GetWidth();
    p.height = dib->GetHeight();
    p.deep = dib->Is16BitPerChannel();
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint16_t* o = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
            if (dib->GetPixelFormat() == kDIB_RGBA64) {
                std::memcpy(o, dib->GetScanLine(p.height - 1 - y) + 8 * x, 8);
            } else if (dib->GetPixelFormat() == kDIB_Gray16) {
                std::memcpy(o, dib->GetScanLine(p.height - 1 - y) + 2 * x, 2);
                o[1] = o[2] = o[0];
                o[3] = 65535;
            } else {
                std::uint8_t bgra[4];
                dib->GetPixelColor(bgra, x, y);
                o[0] = static_cast<std::uint16_t>(bgra[2] * 257);
                o[1] = static_cast<std::uint16_t>(bgra[1] * 257);
                o[2] = static_cast<std::uint16_t>(bgra[0] * 257);
                o[3] = static_cast<std::uint16_t>(bgra[3] * 257);
            }
        }
    return p;
}

// Decodes page `page` of the file through the standard decoder, with 16-bit
// samples and alpha kept.
inline Pixels DecodeFile(const std::string& path, int page = 0, int* pageCount = nullptr) {
    Image image(path, 0);
    if (pageCount) *pageCount = image.GetPageCount();
    if (page > 0 && image.SetCurrentPage(page) != 0) return {};
    DecodeOptions options;
    options.bitsPerPixel = 64;
    options.keepDeep = 1;
    options.alphaFlag = 1;
    if (image.Decode(options) != 1) return {};
    CDIBPtr dib = image.GetPageDIB();
    return dib.IsEmpty() ? Pixels{} : FromDIB(dib);
}

// How far a read-back picture is from the source's pattern: the largest and
// the mean difference of R, G, B in 8-bit steps, and whether the
// transparent pixels stayed transparent.
struct Difference {
    double mean = 0;
    int max = 0;
    bool alphaKept = true;
};

inline Difference Compare(Src s, const Pixels& p, int w, int h, bool compareAlpha) {
    Difference d;
    if (p.width != w || p.height != h) {
        d.max = 1 << 16;
        return d;
    }
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint16_t c[4];
            Pattern16(s, x, y, w, h, c);
            const std::uint16_t* o = p.At(x, y);
            if (compareAlpha && std::abs(int(To8(c[3])) - int(To8(o[3]))) > 1) d.alphaKept = false;
            if (compareAlpha && c[3] == 0) continue;  // the colour under a transparent pixel is free
            for (int k = 0; k < 3; ++k) {
                // 8-bit sources compare at 8 bits; 16-bit ones that came back deep at 16.
                const int diff = p.deep ? std::abs(int(c[k]) - int(o[k])) / 257 : std::abs(int(To8(c[k])) - int(To8(o[k])));
                d.max = std::max(d.max, diff);
                sum += diff;
            }
        }
    d.mean = sum / (3.0 * w * h);
    return d;
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A temporary file of the writer ("QEL....tmp") in the folder.
inline bool HasTempFile(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("QEL", 0) == 0 && e.path().extension() == ".tmp") return true;
    }
    return false;
}

// One case of the round trips: a format, a source bitmap, the settings and
// how close the read-back pixels must come (8-bit steps; 0 is exact).
struct RoundTrip {
    const char* format;  // four-character id
    const char* ext;
    Src source;
    double meanLimit;
    int maxLimit;
    bool keepsAlpha;
    bool keepsDeep;
    void (*params)(std::vector<std::uint8_t>& block) = nullptr;
};
// Every format and bit depth the standard encoder writes.
const std::vector<RoundTrip>& RoundTrips();
// The case's parameter block (empty: the encoder's defaults).
std::vector<std::uint8_t> Params(const RoundTrip& c);

// The metadata the tests save with: an EXIF date (36867), two IPTC keywords
// ("harbour", "evening"), an XMP rating of 4 and a colour profile described
// "Tolvex Test Profile".
CMetadataList* MakeSaveMetadata();
// The colour profile (sRGB) with the given description.
std::vector<std::uint8_t> NamedProfile(const char* description);
// Saves the 40 x 28 test picture with that metadata through the writer.
std::int32_t SaveWithMetadata(const std::string& path, std::uint32_t formatId);
std::string XmpText(const CMetadataList* list);

class WriterFixture : public plugtest::HostFixture {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDecoder) || !std::filesystem::exists(kEncoder))
            GTEST_SKIP() << "the standard plug-ins are not built";
        HostFixture::SetUp();
        std::filesystem::create_symlink(kDecoder, plugins + "/IDE_QELStd.apl");
        std::filesystem::create_symlink(kEncoder, plugins + "/IE_QELStd.apl");
        CreateDIBFactory();
        Start();
    }
    void TearDown() override {
        HostFixture::TearDown();
        DestroyDIBFactory();
    }
};

}  // namespace writertest
