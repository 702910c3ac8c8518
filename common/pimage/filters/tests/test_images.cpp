
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/pimage/filters/tests/test_images.h"

namespace ft {

int Samples(const CDIBPtr& img) {
    switch (img->GetBitCount()) {
        case 8:
        case 16: return 1;
        case 24: return 3;
        default: return 4;
    }
}

static bool Wide(const CDIBPtr& img) { return img->GetBitCount() == 16 || img->GetBitCount() == 64; }

unsigned Get(const CDIBPtr& img, int x, int y, int c) {
    const std::uint8_t* row = img->GetScanLine(y);
    const int n = Samples(img);
    if (Wide(img)) return reinterpret_cast<const std::uint16_t*>(row)[x * n + c];
    return row[x * n + c];
}

void Set(const CDIBPtr& img, int x, int y, int c, unsigned v) {
    std::uint8_t* row = img->GetScanLine(y);
    const int n = Samples(img);
    if (Wide(img))
        reinterpret_cast<std::uint16_t*>(row)[x * n + c] = static_cast<std::uint16_t>(v);
    else
        row[x * n + c] = static_cast<std::uint8_t>(v);
}

CDIBPtr Make(int w, int h, int bpp, const std::function<unsigned(int, int, int)>& fill) {
    auto f = GetDIBFactory();
    CDIBPtr img = bpp == 8 ? f->GetGrayDIB(w, h) : f->GetDIB(w, h, bpp, 0, nullptr, nullptr, bpp == 16);
    if (img.IsEmpty()) return img;
    const int n = Samples(img);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c) Set(img, x, y, c, fill(x, y, c));
    return img;
}

CDIBPtr MakeConst(int w, int h, int bpp, unsigned value) {
    return Make(w, h, bpp, [value](int, int, int) { return value; });
}

bool SamePixels(const CDIBPtr& a, const CDIBPtr& b) {
    if (a.IsEmpty() || b.IsEmpty()) return false;
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->GetBitCount() != b->GetBitCount())
        return false;
    return MaxDiff(a, b) == 0;
}

unsigned MaxDiff(const CDIBPtr& a, const CDIBPtr& b) {
    unsigned m = 0;
    const int n = Samples(a);
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int x = 0; x < a->GetWidth(); ++x)
            for (int c = 0; c < n; ++c) {
                const int d = std::abs(static_cast<int>(Get(a, x, y, c)) - static_cast<int>(Get(b, x, y, c)));
                if (static_cast<unsigned>(d) > m) m = static_cast<unsigned>(d);
            }
    return m;
}

CDIBPtr Row24(const std::vector<Rgb>& pixels) {
    return Make(static_cast<int>(pixels.size()), 1, 24, [&](int x, int, int c) { return pixels[x][2 - c]; });
}

Rgb RgbAt(const CDIBPtr& img, int x) { return {Get(img, x, 0, 2), Get(img, x, 0, 1), Get(img, x, 0, 0)}; }

int ProgressLog::Callback(void* self, int done, int) {
    auto* log = static_cast<ProgressLog*>(self);
    const int call = static_cast<int>(log->positions.size());
    log->positions.push_back(done);
    return (log->cancelAfter >= 0 && call >= log->cancelAfter) ? 0 : 1;
}

}  // namespace ft

namespace {
class FactoryEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CreateDIBFactory(); }
};
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new FactoryEnvironment);
}  // namespace
