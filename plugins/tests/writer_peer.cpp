// Files the standard encoder writes, read back by ImageMagick (pixels) and
// exiftool (metadata and the embedded colour profile).
#include <cstdio>
#include <memory>

#include "plugins/tests/writer_fixture.h"

using namespace writertest;

namespace {

// Runs a command and returns what it wrote to standard output.
std::string RunCommand(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return out;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
    return out;
}

bool HasProgram(const char* name) { return !RunCommand(std::string("command -v ") + name).empty(); }

// ImageMagick's reading of the file as 16-bit R, G, B, A.
Pixels ReadWithImageMagick(const std::string& path, bool deep) {
    const std::string raw = RunCommand("convert '" + path + "[0]' -depth 16 -endian MSB rgba:- 2>/dev/null");
    Pixels p;
    p.width = kW;
    p.height = kH;
    p.deep = deep;
    if (raw.size() != static_cast<std::size_t>(kW) * kH * 8) return Pixels{};
    p.rgba.resize(static_cast<std::size_t>(kW) * kH * 4);
    for (std::size_t i = 0; i < p.rgba.size(); ++i)  // big-endian samples
        p.rgba[i] = static_cast<std::uint16_t>((static_cast<unsigned char>(raw[2 * i]) << 8) |
                                               static_cast<unsigned char>(raw[2 * i + 1]));
    return p;
}

class WriterPeerTest : public WriterFixture {};

TEST_F(WriterPeerTest, ImageMagickReadsEveryFormatAndDepth) {
    if (!HasProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    for (const RoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(std::string(c.format) + " from " + SrcName(c.source));
        const std::string path = dir + "/peer." + c.ext;
        const std::vector<std::uint8_t> params = Params(c);
        ASSERT_EQ(EncodeDIBToFile(MakeSource(c.source, kW, kH), apl::FourCC(c.format),
                                  params.empty() ? nullptr : params.data(), path, nullptr, nullptr),
                  0);
        const Pixels back = ReadWithImageMagick(path, c.keepsDeep);
        ASSERT_EQ(back.width, kW);
        const Difference d = Compare(c.source, back, kW, kH, c.keepsAlpha);
        EXPECT_LE(d.mean, c.meanLimit);
        EXPECT_LE(d.max, c.maxLimit);
        EXPECT_TRUE(d.alphaKept);
    }
}

TEST_F(WriterPeerTest, ExiftoolReadsTheMetadataWritten) {
    if (!HasProgram("exiftool")) GTEST_SKIP() << "exiftool is not installed";
    struct Case {
        const char* format;
        const char* ext;
        bool iptc;
    };
    const Case cases[] = {{"JPG", "jpg", true},    {"PNG", "png", true},    {"TIFF", "tif", true},
                          {"WEBP", "webp", false}, {"HEIF", "heic", false}, {"AVIF", "avif", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = dir + "/meta." + c.ext;
        ASSERT_EQ(SaveWithMetadata(path, apl::FourCC(c.format)), 0);
        const std::string out =
            RunCommand("exiftool -s -s -s -DateTimeOriginal -Keywords -Rating -ProfileDescription '" + path + "'");
        EXPECT_NE(out.find("2021:06:15 10:20:30"), std::string::npos) << out;
        if (c.iptc) {
            EXPECT_NE(out.find("harbour, evening"), std::string::npos) << out;
        }
        EXPECT_NE(out.find("\n4\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Tolvex Test Profile"), std::string::npos) << out;
    }
}

}  // namespace
