// What every format reader inside our decoder plug-ins offers to the entry
// points (plugin_glue): page information, one-piece decoding into a packed
// DIB and, where the format allows, progressive decoding in row steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/plugins/abi/decoder_abi.h"
#include "platform/plugins/common/dib_buffer.h"

namespace aplk {

struct PageDesc {
    int width = 0;
    int height = 0;
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    std::uint32_t flags = 0;   // apl::kPage*
    int frameDelay = 0;        // milliseconds
};

class Codec {
public:
    virtual ~Codec() = default;

    virtual std::uint32_t FormatId() const = 0;
    virtual int PageCount() const = 0;
    virtual std::uint32_t ImageFlags() const { return PageCount() > 1 ? apl::kImageMultiPage : 0u; }

    // 0 or a code; kIdErrBadPage for an index outside the pages.
    virtual int GetPage(int index, PageDesc& out) = 0;

    // Called before a decode of page `index` (one-piece or progressive)
    // allocates anything: 0 with `bytes` set to the most memory the decode
    // holds at once (taken from the process's decode budget for the call),
    // or a code - kIdErrTruncated when the data present cannot fill the size
    // the page declares. The default counts the decoded page alone.
    virtual int Prepare(int index, const apl::DecodeRequest& request, std::int64_t& bytes);

    // Decodes page `index` into `out`; `resultFlags` receives apl::kResult* bits.
    virtual int Decode(int index, const apl::DecodeRequest& request, DibBuffer& out, std::uint32_t& resultFlags) = 0;

    // Progressive decoding; formats that cannot decode in steps keep the defaults.
    virtual int Start(int /*index*/, const apl::DecodeRequest& /*request*/, apl::DecodeInfo& /*info*/) {
        return apl::kIdErrUnsupported;
    }
    virtual int Step(apl::DecodeStep& /*step*/) { return apl::kIdErrNotStarted; }
    virtual void Stop() {}

    // The embedded ICC profile, empty when there is none.
    virtual std::vector<std::uint8_t> IccProfile() { return {}; }

    // 0 when the decoder applied the file's orientation itself.
    virtual int IsAutoRotated() { return 1; }

    // After a Decode: a raw information block (AllocBlock memory, now the
    // caller's) to hand over with the picture, or null.
    virtual void* TakeRawInfo() { return nullptr; }
};

// The memory of page `d` decoded whole, in the widest DIB format it can take.
inline std::int64_t PageBytes(const PageDesc& d) {
    return static_cast<std::int64_t>(d.width) * d.height * (d.bitsPerSample > 8 ? 8 : 4);
}

inline int Codec::Prepare(int index, const apl::DecodeRequest&, std::int64_t& bytes) {
    PageDesc d;
    const int rc = GetPage(index, d);
    bytes = rc == 0 ? PageBytes(d) : 0;
    return rc;
}

// A format holding one page: the codec fills m_page (and m_icc when the file
// carries a profile) while it opens the file.
class SinglePageCodec : public Codec {
public:
    int PageCount() const override { return 1; }
    int GetPage(int index, PageDesc& out) override {
        if (index != 0) return apl::kIdErrBadPage;
        out = m_page;
        return 0;
    }
    std::vector<std::uint8_t> IccProfile() override { return m_icc; }

protected:
    PageDesc m_page;
    std::vector<std::uint8_t> m_icc;
};

// Tries to read `data` as one format: 0 with `out` set, kIdErrNotRecognised
// when the bytes are not of this format, another code when they are but
// cannot be read.
using CodecProbe = int (*)(const std::uint8_t* data, std::size_t size, std::unique_ptr<Codec>& out);

// One format record of a plug-in, in plain text (turned into the wide record).
struct FormatDesc {
    std::uint32_t flags;
    const char* id;            // up to four characters
    const char* description;
    const char* shortName;
    const char* extensions;    // separated by ';'
    const char* code2;
    std::uint32_t color;       // COLORREF
};

struct PluginDesc {
    const char* name;
    const FormatDesc* formats;
    int formatCount;
    const CodecProbe* probes;
    int probeCount;
};

}  // namespace aplk
