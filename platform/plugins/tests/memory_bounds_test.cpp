// What a decode may allocate: never more than the data present can fill,
// and, across every decode of the process, no more than the shared budget.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "fixtures.h"
#include "platform/plugins/support/decoder_support.h"
#include "plugin_harness.h"

using harness::Std;

namespace {

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int OpenAndDecode(const fixtures::Bytes& bytes) {
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    int rc = Std().open(&src.desc, &h);
    if (rc) return rc;
    apl::DecodeRequest req = harness::Request();
    apl::DecodeResult res{};
    rc = Std().decode(h, &req, &res);
    apl::FreeBlock(res.dib);
    Std().close(h);
    return rc;
}

// Restores the default budget when a test that changed it ends.
struct BudgetTotal {
    explicit BudgetTotal(std::uint64_t bytes) { tolvex_decode_budget_set_total(bytes); }
    ~BudgetTotal() { tolvex_decode_budget_set_total(0); }
};

}  // namespace

TEST(DecodeMemory, TinyFilesDeclaringLargePagesAreRefusedBeforeAllocating) {
    ASSERT_TRUE(Std().Loaded());
    struct Case {
        const char* name;
        fixtures::Bytes bytes;
    };
    // Pages of about 250 megapixels: within every size limit, a gigabyte once
    // decoded, from files of a few dozen to a few hundred bytes.
    const Case cases[] = {
        {"bmp-rle8", fixtures::BmpRle8Claiming(28000, 9000)},
        {"png", fixtures::PngClaiming(15999, 15999)},
        {"jpeg", fixtures::JpegClaiming(15999, 15999)},
        {"gif", fixtures::GifClaiming(15999, 15999)},
        {"tiff", fixtures::TiffClaiming(15999, 15999)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.bytes.size(), 1000u);
        const long before = PeakRssKb();
        EXPECT_EQ(OpenAndDecode(c.bytes), apl::kIdErrTruncated);
        EXPECT_LT(PeakRssKb() - before, 32 * 1024) << "kilobytes more at the peak";
        EXPECT_EQ(tolvex_decode_budget_in_use(), 0u);
    }
}

TEST(DecodeMemory, RunLengthBitmapFillsWhatItsCodesSkip) {
    // Within the bound, skipped pixels are the first palette colour.
    const fixtures::Bytes bytes = fixtures::BmpRle8Claiming(12, 3);
    harness::Dib dib;
    ASSERT_EQ(harness::DecodeOnce(Std(), bytes, 0, harness::Request(), dib), 0);
    ASSERT_EQ(dib.width, 12);
    ASSERT_EQ(dib.height, 3);
    unsigned px[4];
    const struct {
        int x, y;
        unsigned green;
    } expected[] = {{0, 2, 200}, {4, 2, 200}, {5, 2, 0}, {0, 1, 200}, {2, 1, 200}, {3, 1, 0}, {0, 0, 0}, {11, 0, 0}};
    for (const auto& e : expected) {
        dib.Pixel(e.x, e.y, px);
        EXPECT_EQ(px[1], e.green) << e.x << "," << e.y;
    }
}

TEST(DecodeMemory, APageLargerThanTheWholeBudgetIsRefused) {
    ASSERT_TRUE(Std().Loaded());
    const BudgetTotal budget(1 << 20);
    EXPECT_EQ(OpenAndDecode(fixtures::Png(1024, 512, false, false)), apl::kIdErrTooLarge);
    EXPECT_EQ(OpenAndDecode(fixtures::Png(64, 64, false, false)), 0);
    EXPECT_EQ(tolvex_decode_budget_in_use(), 0u);
}

TEST(DecodeMemory, DecodesWaitForTheBudgetOthersHold) {
    ASSERT_TRUE(Std().Loaded());
    const fixtures::Bytes first = fixtures::Png(256, 256, false, false);
    const fixtures::Bytes second = fixtures::Png(200, 200, false, false);
    // Room for either decode, not for both.
    const BudgetTotal budget(256 * 256 * 4 + 200 * 200 * 4 - 1);

    harness::MemorySource src(first);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::DecodeRequest req = harness::Request();
    apl::DecodeInfo info{};
    ASSERT_EQ(Std().start(h, &req, &info), 0);
    EXPECT_EQ(tolvex_decode_budget_in_use(), 256u * 256 * 4) << "a progressive decode holds its share between steps";

    std::atomic<bool> done{false};
    int rc = -1;
    std::thread other([&] {
        rc = OpenAndDecode(second);
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load()) << "the second decode did not wait for the first";
    ASSERT_EQ(Std().stop(h), 0);
    other.join();
    EXPECT_EQ(rc, 0);
    Std().close(h);
    EXPECT_EQ(tolvex_decode_budget_in_use(), 0u);
}

TEST(DecodeMemory, ClosingDuringAProgressiveDecodeGivesItsShareBack) {
    ASSERT_TRUE(Std().Loaded());
    const fixtures::Bytes bytes = fixtures::Jpeg(64, 48, 90);
    harness::MemorySource src(bytes);
    apl::ImageHandle h = nullptr;
    ASSERT_EQ(Std().open(&src.desc, &h), 0);
    apl::DecodeRequest req = harness::Request();
    apl::DecodeInfo info{};
    ASSERT_EQ(Std().start(h, &req, &info), 0);
    apl::DecodeStep step{};
    ASSERT_EQ(Std().step(h, &step), 0);
    EXPECT_GT(tolvex_decode_budget_in_use(), 0u);
    EXPECT_EQ(Std().close(h), 0);
    EXPECT_EQ(tolvex_decode_budget_in_use(), 0u);
}
