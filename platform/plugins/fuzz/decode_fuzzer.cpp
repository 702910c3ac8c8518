// libFuzzer entry for one format reader of our decoder plug-ins; the format
// is chosen at build time (APL_FUZZ_PROBE names the probe function).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/plugins/common/codec.h"
#include "platform/plugins/common/jpeg_codec.h"
#if APL_FUZZ_RAW
#include "platform/plugins/dcraw/raw_codec.h"
#else
#include "platform/plugins/qelstd/codecs.h"
#endif

namespace {

// A decode runs the way the plug-ins' entry points run it: only after the
// codec accepted the page for the data present, and within a budget (half
// of libFuzzer's default memory limit stands in for the process's).
bool Accepted(aplk::Codec& codec, int page, const apl::DecodeRequest& req) {
    std::int64_t bytes = 0;
    return codec.Prepare(page, req, bytes) == 0 && bytes <= (std::int64_t{1} << 30);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<aplk::Codec> codec;
    if (aplk::APL_FUZZ_PROBE(data, size, codec) != 0 || !codec) return 0;
#if APL_FUZZ_SENSOR
    // The develop request: the sensor data and its raw information block.
    {
        apl::DecodeRequest req{};
        req.flags = apl::kRequestSensorData;
        if (Accepted(*codec, 0, req)) {
            aplk::DibBuffer dib;
            std::uint32_t flags = 0;
            codec->Decode(0, req, dib, flags);
            if (void* info = codec->TakeRawInfo()) apl::FreeBlock(info);
        }
        return 0;
    }
#endif
    const int pages = codec->PageCount();
    for (int p = 0; p < pages && p < 4; ++p) {
        aplk::PageDesc desc;
        if (codec->GetPage(p, desc) != 0) break;
        for (int scaled = 0; scaled < 2; ++scaled) {
            apl::DecodeRequest req{};
            req.page = p;
            req.width = scaled ? 16 : 0;
            req.height = scaled ? 16 : 0;
            req.flags = scaled ? 0 : apl::kRequestAlpha;
            if (!Accepted(*codec, p, req)) continue;
            aplk::DibBuffer dib;
            std::uint32_t flags = 0;
            codec->Decode(p, req, dib, flags);
        }
    }
    // The progressive path, where the format has one.
    apl::DecodeRequest req{};
    apl::DecodeInfo info{};
    if (Accepted(*codec, 0, req) && codec->Start(0, req, info) == 0) {
        apl::DecodeStep step{};
        for (int i = 0; i < 100000 && codec->Step(step) == 0 && !(step.flags & apl::kStepLast); ++i) {
        }
    }
    codec->Stop();
    return 0;
}
