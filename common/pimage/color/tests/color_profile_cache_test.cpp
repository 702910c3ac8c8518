// The image profile cache: cache file names, the order in which an image's
// profile is resolved, the list of images without a profile, the start-up
// clean-up and the settings signature.
#include <fstream>

#include "common/pimage/color/color_profile_cache.h"
#include "common/pimage/color/tests/color_fixture.h"
#include "platform/system/text.h"

namespace fs = std::filesystem;
using namespace color_test;

namespace {

class ProfileCache : public ColorTest {
protected:
    void SetUp() override {
        ColorTest::SetUp();
        srgb = WriteProfile(colorDir, kSRGBProfileName, "sRGB");
        options.input = srgb;
        options.proofProfile = srgb;
        settings.Reset(&options);
    }
    MemoryColorOptions options;
    ColorOptionsHandle settings;
    std::string srgb;
};

// An image whose answers the test sets, counting what the cache asked.
class TestImage : public IProfileImage {
public:
    std::string GetSourcePath() override { return path; }
    std::u16string GetDevelopSettings() override { return develop; }
    bool IsPageInfoRead() override { return infoRead; }
    bool HasColorProfile() override { return infoRead && embedded; }
    bool IsReadable() override {
        ++opens;
        infoRead = true;
        return true;
    }
    std::string GetDevelopProfilePath() override { return developProfile; }
    bool SaveColorProfileToFile(const std::string& file) override {
        ++saves;
        std::ofstream(file, std::ios::binary) << embeddedBytes;
        return true;
    }
    bool ReadExifColorSpace(std::string& interop, int& space) override {
        ++exifReads;
        interop = exifInterop;
        space = exifSpace;
        return !exifInterop.empty();
    }

    std::string path;
    std::u16string develop;
    bool infoRead = false, embedded = false;
    std::string developProfile, embeddedBytes = "profile bytes", exifInterop;
    int exifSpace = 0, opens = 0, saves = 0, exifReads = 0;
};

class RawEntry : public IDirEntry {
public:
    bool IsRAW() const override { return true; }
    void GetDevelopSettings(std::u16string& out, int) const override { out = settings; }
    std::u16string settings;
};

std::string ImageFile(const fs::path& dir, const std::string& name, size_t size) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << std::string(size, 'x');
    return (dir / name).string();
}

std::u16string DevelopText(int active, const std::string& name) {
    return sys::Utf8ToUtf16("<?xml version=\"1.0\"?>\n<command><name>Develop</name><parameters>"
                            "<int id=\"ColorProfile.Active\">" + std::to_string(active) + "</int>"
                            "<string id=\"ColorProfile.ProfileName\">" + name + "</string></parameters></command>");
}

TEST_F(ProfileCache, CacheFileNamesHashTheFileNameAndCarryTimeAndSize) {
    CColorProfileCache cache(settings, nullptr);
    EXPECT_EQ(ProfileNameHash("abc"), 1677554u);
    ASSERT_FALSE(cache.GetFolder().empty());
    EXPECT_EQ(cache.GetFolder().back(), '/');
    EXPECT_TRUE(fs::is_directory(cache.GetFolder()));

    EXPECT_EQ(cache.MakeProfileCacheFileName("/no/such/abc"), cache.GetFolder() + "1998f2[].icm");
    const std::string file = ImageFile(root / "pics", "abc", 1234);
    const std::string name = cache.MakeProfileCacheFileName(file);
    EXPECT_EQ(name.rfind(cache.GetFolder() + "1998f2[", 0), 0u);
    EXPECT_NE(name.find("1234].icm"), std::string::npos);
    EXPECT_LE(name.size(), 387u);
}

TEST_F(ProfileCache, EmbeddedProfileIsWrittenOnceAndReusedFromTheCache) {
    CColorProfileCache cache(settings, nullptr);
    auto image = std::make_shared<TestImage>();
    image->path = ImageFile(root / "pics", "embedded.jpg", 10);
    image->embedded = true;
    const std::string first = cache.GetImageProfilePath(image);
    EXPECT_EQ(first, cache.MakeProfileCacheFileName(image->path));
    EXPECT_EQ(image->saves, 1);
    EXPECT_EQ(image->opens, 1);
    EXPECT_EQ(cache.GetImageProfilePath(image), first);
    EXPECT_EQ(image->saves, 1);  // taken from the cache
    EXPECT_EQ(cache.RemoveCachedProfile(image->path, 1), 1);
    EXPECT_FALSE(fs::exists(first));

    // A develop profile that exists wins over the embedded one.
    image->developProfile = srgb;
    EXPECT_EQ(cache.GetImageProfilePath(image), srgb);
}

TEST_F(ProfileCache, ImagesWithoutAProfileAreRememberedUntilRemoved) {
    const std::string adobe = WriteProfile(programDir, kAdobeRGBProfileName, "Adobe", true);
    CColorProfileCache cache(settings, nullptr);
    auto image = std::make_shared<TestImage>();
    image->path = ImageFile(root / "pics", "plain.jpg", 10);
    image->exifInterop = "R03";
    image->exifSpace = 1;  // sRGB: nothing implied
    EXPECT_EQ(cache.GetImageProfilePath(image), srgb);  // the settings' input profile
    EXPECT_EQ(image->exifReads, 1);
    EXPECT_EQ(cache.GetEmbeddedProfilePath(image, {}), "");
    EXPECT_EQ(image->exifReads, 1);  // answered from the list
    EXPECT_EQ(cache.RemoveCachedProfile(image->path, 0), 1);
    EXPECT_EQ(cache.RemoveCachedProfile(image->path, 0), 0);

    image->exifSpace = 0xFFFF;  // uncalibrated with R03 interoperability
    EXPECT_EQ(cache.GetImageProfilePath(image), adobe);
    EXPECT_EQ(image->exifReads, 2);
}

TEST_F(ProfileCache, TheListStartsAfreshPastTenThousandPaths) {
    CColorProfileCache cache(settings, nullptr);
    auto image = std::make_shared<TestImage>();
    const size_t start = CColorProfileCache::GetNoProfileCount();
    for (size_t i = start; i <= 10000; ++i) {
        image->path = "/missing/" + std::to_string(i);
        cache.GetEmbeddedProfilePath(image, {});
    }
    EXPECT_EQ(CColorProfileCache::GetNoProfileCount(), 10001u);
    image->path = "/missing/last";
    cache.GetEmbeddedProfilePath(image, {});
    EXPECT_EQ(CColorProfileCache::GetNoProfileCount(), 1u);
}

TEST_F(ProfileCache, RawImagesTakeTheirDevelopProfileElseTheMetadataOne) {
    const std::string adobe = WriteProfile(colorDir, kAdobeRGBProfileName, "Adobe", true);
    CColorProfileCache cache(settings, nullptr);
    struct Case {
        std::u16string imageText, entryText;
        std::string expected;
    } cases[] = {
        {DevelopText(1, kAdobeRGBProfileName), u"", adobe},
        {u"", DevelopText(1, kAdobeRGBProfileName), adobe},
        {DevelopText(0, kAdobeRGBProfileName), u"", srgb},  // inactive: the metadata's (sRGB)
        {DevelopText(1, "Other.icc"), u"", srgb},          // not a working profile
    };
    int n = 0;
    for (const Case& c : cases) {
        auto image = std::make_shared<TestImage>();
        image->path = ImageFile(root / "raw", "shot" + std::to_string(n++) + ".nef", 10);
        image->develop = c.imageText;
        auto* entry = new RawEntry;
        entry->settings = c.entryText;
        EXPECT_EQ(cache.GetEmbeddedProfilePath(image, DirEntryRefCountPtr(entry)), c.expected);
        EXPECT_EQ(image->opens, 0);
    }
}

TEST_F(ProfileCache, CleanUpEmptiesTheFolderFromAThousandFilesOn) {
    CColorProfileCache cache(settings, nullptr);
    const fs::path folder = cache.GetFolder();
    for (int i = 0; i < 999; ++i) std::ofstream(folder / ("p" + std::to_string(i) + ".icm")) << "x";
    std::ofstream(folder / "locked.icm") << "x";
    fs::permissions(folder / "locked.icm", fs::perms::owner_write, fs::perm_options::remove);
    fs::create_directory(folder / "sub");
    cache.CleanICMCache();
    EXPECT_TRUE(fs::exists(folder / "p0.icm"));  // 999 counted: nothing deleted
    std::ofstream(folder / "p999.icm") << "x";
    cache.CleanICMCache();
    EXPECT_FALSE(fs::exists(folder / "p0.icm"));
    EXPECT_FALSE(fs::exists(folder / "p999.icm"));
    EXPECT_TRUE(fs::exists(folder / "locked.icm"));
    EXPECT_TRUE(fs::exists(folder / "sub"));
    fs::permissions(folder / "locked.icm", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ProfileCache, SignatureFollowsEverySettingAndIsZeroWithoutPreview) {
    CColorProfileCache cache(settings, nullptr);
    cache.ComputeSignature();
    const std::uint32_t a = ProfileNameHash(srgb), b = ProfileNameHash(srgb), c = ProfileNameHash(srgb, b);
    const std::uint32_t expected = ((a & 0xFFFF) << 16) + (b & 0xFFF8) + (c & 0x0AA4) + ((256u) | 16u | 4u);
    EXPECT_EQ(cache.GetSignature(), expected);

    std::vector<std::uint32_t> seen{cache.GetSignature()};
    auto differs = [&](const char* what) {
        cache.ComputeSignature();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), cache.GetSignature()), 0) << what;
        seen.push_back(cache.GetSignature());
    };
    options.proof = 1;
    differs("proof switch");
    options.intent = 3;
    differs("intent");
    options.engine = 1;
    differs("engine");
    // The signature keeps only the bits 0x0AA4 of the proof profile's name
    // hash: two paths match in them one time in 32, and the test folder's
    // random name decides it for any one name. Take a name whose bits differ
    // from the first profile's.
    std::string proof;
    for (int i = 0; proof.empty(); ++i) {
        const std::string name = "Proof" + std::to_string(i) + ".icc";
        if ((ProfileNameHash((colorDir / name).string(), b) & 0x0AA4) != (c & 0x0AA4)) proof = name;
    }
    options.proofProfile = WriteProfile(colorDir, proof, "proof");
    differs("proof profile");

    options.preview = 0;
    cache.ComputeSignature();
    EXPECT_EQ(cache.GetSignature(), 0u);
    cache.SetSettings(ColorOptionsHandle());
    cache.ComputeSignature();
    EXPECT_EQ(cache.GetSignature(), 0u);
}

}  // namespace
