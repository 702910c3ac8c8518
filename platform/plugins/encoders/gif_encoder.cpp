// GIF through giflib: palette and grey pages keep their colour table;
// colour pages get an exact table when they hold 256 colours or fewer, else
// one made by the library's quantiser. Pixels whose alpha is below half
// become the transparent index. Several pages make an animation that loops.
#include <gif_lib.h>

#include <cstring>
#include <unordered_map>

#include "platform/plugins/encoders/encoders.h"

namespace aple {
namespace {

int Output(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

struct MapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapFree>;

int MapSize(int colours) {
    int n = 2;
    while (n < colours) n *= 2;
    return n;
}

// The page as colour indices and a table; `transparent` receives the
// transparent index or -1.
int Index(const PageView& page, std::vector<GifByteType>* indices, ColorMap* map, int* transparent) {
    const int w = page.Width(), h = page.Height();
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    indices->assign(count, 0);
    *transparent = -1;
    if (page.IsPalette()) {
        const int n = std::max(1, page.PaletteSize());
        map->reset(GifMakeMapObject(MapSize(n), nullptr));
        if (!*map) return apl::kIeErrNoMemory;
        for (int i = 0; i < n && i < page.PaletteSize(); ++i) {
            const auto* p = &page.PaletteRgb()[static_cast<std::size_t>(i) * 3];
            (*map)->Colors[i] = GifColorType{p[0], p[1], p[2]};
        }
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = page.Row(y);
            for (int x = 0; x < w; ++x) {
                int v;
                switch (page.Bits()) {
                    case 1: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
                    case 4: v = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; break;
                    default: v = row[x]; break;
                }
                (*indices)[static_cast<std::size_t>(y) * w + x] = static_cast<GifByteType>(v);
            }
        }
        return 0;
    }
    const bool alpha = page.AlphaMeaningful();
    std::vector<std::uint8_t> rgba(count * 4);
    for (int y = 0; y < h; ++y) page.RowRgb8(y, &rgba[static_cast<std::size_t>(y) * w * 4], true);
    const int room = alpha ? 255 : 256;
    // Exact when the colours fit.
    std::unordered_map<std::uint32_t, int> colours;
    bool exact = true;
    for (std::size_t i = 0; i < count && exact; ++i) {
        if (alpha && rgba[i * 4 + 3] < 128) continue;
        const std::uint32_t key = rgba[i * 4] | (rgba[i * 4 + 1] << 8) | (rgba[i * 4 + 2] << 16);
        if (colours.emplace(key, static_cast<int>(colours.size())).second && static_cast<int>(colours.size()) > room)
            exact = false;
    }
    int used;
    if (exact) {
        used = static_cast<int>(colours.size());
        map->reset(GifMakeMapObject(MapSize(used + (alpha ? 1 : 0)), nullptr));
        if (!*map) return apl::kIeErrNoMemory;
        for (const auto& [key, i] : colours)
            (*map)->Colors[i] = GifColorType{static_cast<GifByteType>(key), static_cast<GifByteType>(key >> 8),
                                             static_cast<GifByteType>(key >> 16)};
        for (std::size_t i = 0; i < count; ++i) {
            if (alpha && rgba[i * 4 + 3] < 128) continue;
            (*indices)[i] = static_cast<GifByteType>(colours[rgba[i * 4] | (rgba[i * 4 + 1] << 8) | (rgba[i * 4 + 2] << 16)]);
        }
    } else {
        std::vector<GifByteType> r(count), g(count), b(count);
        for (std::size_t i = 0; i < count; ++i) {
            r[i] = rgba[i * 4];
            g[i] = rgba[i * 4 + 1];
            b[i] = rgba[i * 4 + 2];
        }
        used = room;
        std::vector<GifColorType> table(256);
        if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &used, r.data(), g.data(), b.data(),
                              indices->data(), table.data()) == GIF_ERROR)
            return apl::kIeErrCodec;
        map->reset(GifMakeMapObject(256, nullptr));
        if (!*map) return apl::kIeErrNoMemory;
        std::memcpy((*map)->Colors, table.data(), sizeof(GifColorType) * static_cast<std::size_t>(used));
    }
    if (alpha) {
        *transparent = used;
        for (std::size_t i = 0; i < count; ++i)
            if (rgba[i * 4 + 3] < 128) (*indices)[i] = static_cast<GifByteType>(used);
    }
    return 0;
}

class GifWriter final : public PageWriter {
public:
    explicit GifWriter(bool multiPage) : m_multiPage(multiPage) {}
    ~GifWriter() override {
        if (m_gif) EGifCloseFile(m_gif, nullptr);
    }

    int AddPage(const PageView& page, const void* rawParams, Progress& progress) override {
        apl::GifEncodeParams params{};
        params.frameDelay = 100;
        if (rawParams) std::memcpy(&params, rawParams, sizeof params);
        std::vector<GifByteType> indices;
        ColorMap map;
        int transparent = -1;
        if (const int r = Index(page, &indices, &map, &transparent); r != 0) return r;
        if (!m_gif) {
            int error = 0;
            m_gif = EGifOpen(&m_bytes, Output, &error);
            if (!m_gif) return apl::kIeErrNoMemory;
            EGifSetGifVersion(m_gif, true);
            m_width = page.Width();
            m_height = page.Height();
            if (EGifPutScreenDesc(m_gif, m_width, m_height, 8, 0, nullptr) == GIF_ERROR) return apl::kIeErrCodec;
            if (m_multiPage) {
                static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
                const GifByteType loop[] = {1, static_cast<GifByteType>(params.loopCount & 0xFF),
                                            static_cast<GifByteType>((params.loopCount >> 8) & 0xFF)};
                if (EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
                    EGifPutExtensionBlock(m_gif, sizeof kNetscape, kNetscape) == GIF_ERROR ||
                    EGifPutExtensionBlock(m_gif, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(m_gif) == GIF_ERROR)
                    return apl::kIeErrCodec;
            }
        }
        if (m_multiPage || transparent >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSE_BACKGROUND;
            gcb.DelayTime = std::max(0, params.frameDelay) / 10;
            gcb.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
            GifByteType ext[4];
            const size_t n = EGifGCBToExtension(&gcb, ext);
            if (EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_ERROR)
                return apl::kIeErrCodec;
        }
        // A later page larger than the first is cut to the screen.
        const int w = std::min(page.Width(), m_width), h = std::min(page.Height(), m_height);
        if (EGifPutImageDesc(m_gif, 0, 0, w, h, params.interlace != 0, map.get()) == GIF_ERROR) return apl::kIeErrCodec;
        std::vector<int> order;
        if (params.interlace) {
            for (int start : {0, 4, 2, 1})
                for (int y = start; y < h; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2) order.push_back(y);
        } else {
            for (int y = 0; y < h; ++y) order.push_back(y);
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            GifByteType* line = &indices[static_cast<std::size_t>(order[i]) * page.Width()];
            if (EGifPutLine(m_gif, line, w) == GIF_ERROR) return apl::kIeErrCodec;
            if ((i & 63) == 63 && !progress.Report(static_cast<std::int64_t>(i) + 1, h)) return apl::kIeErrCancelled;
        }
        ++m_pages;
        return 0;
    }

    int Finish(Bytes* out) override {
        if (!m_gif) return apl::kIeErrBadArgument;
        int error = 0;
        const int r = EGifCloseFile(m_gif, &error);
        m_gif = nullptr;
        if (r == GIF_ERROR) return apl::kIeErrCodec;
        *out = std::move(m_bytes);
        return 0;
    }

private:
    bool m_multiPage;
    GifFileType* m_gif = nullptr;
    Bytes m_bytes;
    int m_width = 0, m_height = 0, m_pages = 0;
};

}  // namespace

std::unique_ptr<PageWriter> MakeGifWriter(bool multiPage) { return std::make_unique<GifWriter>(multiPage); }

}  // namespace aple
