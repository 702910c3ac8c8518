// Profile files: where they are found, listing, descriptions, headers,
// monitor profiles and the profile metadata implies.
#include <algorithm>
#include <cstring>
#include <fstream>

#include "common/pimage/color/tests/color_fixture.h"
#include "metadata/model/metadata_value.h"

namespace fs = std::filesystem;
using namespace color_test;

namespace {

using ColorProfiles = ColorTest;

TEST_F(ColorProfiles, ColourDirectoryWinsOverProgramFolderAndMissingNamesAreEmpty) {
    const std::string inDir = WriteProfile(colorDir, "Shared.icc", "dir");
    WriteProfile(programDir, "Shared.icc", "program");
    const std::string onlyProgram = WriteProfile(programDir, "Own.icm", "own");
    EXPECT_EQ(GetColorProfilePath("Shared.icc"), inDir);
    EXPECT_EQ(GetColorProfilePath("Own.icm"), onlyProgram);
    EXPECT_EQ(GetColorProfilePath("Missing.icc"), "");
    EXPECT_EQ(GetColorProfilePath(""), "");
}

TEST_F(ColorProfiles, StandardSRGBIsProvidedOnceWhenNoFolderHasIt) {
    const std::string path = GetColorProfilePath(kSRGBProfileName);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).filename(), kSRGBProfileName);
    std::string description;
    EXPECT_EQ(GetColorProfileDescription(path, description), 1);
    EXPECT_EQ(description, "sRGB IEC61966-2.1");
    EXPECT_EQ(GetColorProfilePath(kSRGBProfileName), path);  // kept, not rewritten elsewhere
    // A profile of that name in the colour directory takes over.
    const std::string own = WriteProfile(colorDir, kSRGBProfileName, "system sRGB");
    EXPECT_EQ(GetColorProfilePath(kSRGBProfileName), own);
}

TEST_F(ColorProfiles, EnumerationFiltersPrinterProfilesAndListsAFileNameOnce) {
    WriteProfile(colorDir, kSRGBProfileName, "sRGB dir");
    WriteProfile(colorDir, "Screen.icc", "Screen");
    WriteProfile(colorDir, "Printer.icm", "Printer", false, 0x70727472);
    WriteProfile(programDir, "screen.ICC", "Screen copy");  // same file name, other case
    WriteProfile(programDir, "OwnPrinter.icc", "Own printer", false, 0x70727472);
    WriteProfile(programDir, kSRGBProfileName, "sRGB program");

    struct Case {
        int printerOnly;
        std::vector<std::string> expected;
    } cases[] = {
        {0, {"Screen", "Printer", "sRGB dir", "Own printer"}},
        {1, {"Printer", "sRGB dir", "Own printer"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> descriptions;
        ProfileMap map;
        EXPECT_EQ(EnumerateColorProfiles(descriptions, map, c.printerOnly), 1);
        EXPECT_EQ(descriptions, c.expected) << "printer only " << c.printerOnly;
    }
}

TEST_F(ColorProfiles, AddProfileToListKeepsTheFirstPathOfADescription) {
    const std::string a = WriteProfile(colorDir, "A.icc", "Same");
    const std::string b = WriteProfile(colorDir, "B.icc", "Same");
    std::vector<std::string> descriptions;
    ProfileMap map;
    EXPECT_EQ(AddProfileToList(a, descriptions, map), 1);
    EXPECT_EQ(AddProfileToList(b, descriptions, map), 1);
    EXPECT_EQ(AddProfileToList((colorDir / "none.icc").string(), descriptions, map), 0);
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Same", "Same"}));
    EXPECT_EQ(map.at("Same"), a);
    // An unreadable file still enters the list, with an empty description.
    std::ofstream(colorDir / "junk.icc") << "not a profile";
    EXPECT_EQ(AddProfileToList((colorDir / "junk.icc").string(), descriptions, map), 1);
    EXPECT_EQ(descriptions.back(), "");
}

TEST_F(ColorProfiles, StandardProfilesComeFromEitherFolder) {
    WriteProfile(programDir, kAdobeRGBProfileName, "Adobe program", true);
    WriteProfile(colorDir, kAdobeRGBProfileName, "Adobe dir", true);
    WriteProfile(programDir, kDuvPhotoProfileName, "Duv", true);
    std::vector<std::string> descriptions;
    ProfileMap map;
    AddStandardProfiles(descriptions, map);
    // ColorMatchRGB is nowhere; the sRGB profile is always there.
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Duv", "Adobe dir", "sRGB IEC61966-2.1"}));
}

// A profile image of `size` bytes with a "desc" tag entry at 128 + 4 whose
// data sits at `offset` holding `count` and the text.
std::vector<std::uint8_t> DescImage(size_t size, std::uint32_t offset, std::uint32_t count, const char* text) {
    std::vector<std::uint8_t> b(size, 0);
    auto put32 = [&](size_t at, std::uint32_t v) {
        if (at + 4 > b.size()) return;
        b[at] = static_cast<std::uint8_t>(v >> 24);
        b[at + 1] = static_cast<std::uint8_t>(v >> 16);
        b[at + 2] = static_cast<std::uint8_t>(v >> 8);
        b[at + 3] = static_cast<std::uint8_t>(v);
    };
    std::memcpy(b.data() + 132, "desc", 4);
    put32(136, offset);
    put32(offset + 8, count);
    for (size_t i = 0; text[i] && offset + 12 + i < b.size(); ++i) b[offset + 12 + i] = static_cast<std::uint8_t>(text[i]);
    return b;
}

TEST_F(ColorProfiles, DescriptionTagIsReadStraightFromTheFile) {
    const std::string path = WriteProfile(colorDir, "Monitor.icc", "My Monitor");
    std::string text;
    EXPECT_EQ(GetICCDescriptionTag(path, text), 1);
    EXPECT_EQ(text, "My Monitor");
    EXPECT_EQ(GetICCDescriptionTag((colorDir / "missing.icc").string(), text), 0);
    EXPECT_EQ(text, "");

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int result;
        std::string text;
    } cases[] = {
        {"plain", DescImage(600, 300, 6, "Hello"), 1, "Hello"},
        {"too short for a header", std::vector<std::uint8_t>(100, 'd'), 0, ""},
        {"no desc entry", std::vector<std::uint8_t>(600, 0), 0, ""},
        {"offset beyond the end", DescImage(600, 0x7FFFFFF0u, 6, ""), 0, ""},
        {"text beyond the end", DescImage(600, 580, 100, "Long"), 0, ""},
        {"zero count", DescImage(600, 300, 0, "Hello"), 0, ""},
        {"count wraps", DescImage(600, 300, 0xFFFFFFFFu, "Hello"), 0, ""},
        {"cut at 260", DescImage(1200, 300, 400, std::string(300, 'x').c_str()), 1, std::string(260, 'x')},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        EXPECT_EQ(ParseICCDescriptionTag(c.bytes.data(), c.bytes.size(), out), c.result) << c.what;
        EXPECT_EQ(out, c.text) << c.what;
    }
}

TEST_F(ColorProfiles, HeadersTellPrintersAndEqualProfiles) {
    const std::string a = WriteProfile(colorDir, "a.icc", "one");
    const std::string sameHeader = WriteProfile(root / "elsewhere", "b.icc", "one");
    const std::string printer = WriteProfile(colorDir, "p.icc", "printer", false, 0x70727472);
    std::ofstream(colorDir / "bad.icc") << std::string(200, 'x');
    const std::string bad = (colorDir / "bad.icc").string();

    EXPECT_EQ(IsPrinterProfile(printer), 1);
    EXPECT_EQ(IsPrinterProfile(a), 0);
    EXPECT_EQ(IsPrinterProfile(bad), 0);
    EXPECT_EQ(ProfilesHaveSameHeader(a, sameHeader), 1);
    EXPECT_EQ(ProfilesHaveSameHeader(a, printer), 0);
    EXPECT_EQ(ProfilesHaveSameHeader(bad, bad), 0);  // not a profile at all
    EXPECT_EQ(ProfilesHaveSameHeader(a, ""), 0);
    void* handle = OpenValidProfile(a);
    EXPECT_NE(handle, nullptr);
    CloseColorProfile(handle);
    EXPECT_EQ(OpenValidProfile(bad), nullptr);
    EXPECT_EQ(OpenValidProfile(""), nullptr);
}

TEST_F(ColorProfiles, MonitorProfilesComeFromTheDisplayLayer) {
    EXPECT_EQ(GetPrimaryMonitorProfile(), "");  // no display layer installed
    auto displays = std::make_shared<FakeDisplays>();
    displays->devices = {{"DISPLAY1", true}, {"DISPLAY2", true}, {"DISPLAY3", true}};
    const auto wide = ReadBytes(WriteProfile(root / "src", "w.icc", "wide", true));
    displays->profiles = {{"DISPLAY1", wide}, {"DISPLAY3", std::vector<std::uint8_t>(300, 7)}};
    SetDisplayDevices(displays);

    const std::string first = GetDeviceProfile("DISPLAY1");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(ReadBytes(first), wide);
    EXPECT_EQ(GetDeviceProfile("DISPLAY1"), first);  // same bytes, same file
    EXPECT_EQ(GetPrimaryMonitorProfile(), first);
    EXPECT_EQ(GetDeviceProfile("DISPLAY2"), "");  // none assigned
    EXPECT_EQ(GetDeviceProfile("DISPLAY3"), "");  // not a profile
    EXPECT_EQ(GetDeviceProfile(""), "");
}

class MetadataEntry : public IDirEntry {
public:
    explicit MetadataEntry(std::vector<std::pair<int, std::string>> f) : fields(std::move(f)) {}
    bool GetMetadataValue(int id, MetadataValue& out, int, int) const override {
        for (auto& [fid, text] : fields)
            if (fid == id) {
                out = MetadataValue(&desc, text);
                return true;
            }
        return false;
    }
    std::vector<std::pair<int, std::string>> fields;
    MetadataFieldDesc desc{1, MFT_TEXT};
};

TEST_F(ColorProfiles, MetadataNamesAdobeRGBOnlyByTheFirstNonEmptyText) {
    struct Case {
        std::vector<std::pair<int, std::string>> fields;
        const char* expected;
    } cases[] = {
        {{}, kSRGBProfileName},
        {{{269, "Adobe RGB"}}, kAdobeRGBProfileName},
        {{{222, ""}, {349, "Adobe RGB"}}, kAdobeRGBProfileName},
        {{{222, "sRGB"}, {269, "Adobe RGB"}}, kSRGBProfileName},
        {{{222, "adobe rgb"}}, kSRGBProfileName},  // compared exactly
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetProfileNameFromMetadata(DirEntryRefCountPtr(new MetadataEntry(c.fields))), c.expected);
    EXPECT_EQ(GetProfileNameFromMetadata(DirEntryRefCountPtr()), kSRGBProfileName);
}

}  // namespace
