#include "common/pimage/color/tests/color_fixture.h"

#include <lcms2.h>

#include <fstream>

namespace fs = std::filesystem;

namespace color_test {

std::string WriteProfile(const fs::path& folder, const std::string& name, const std::string& description, bool wide,
                         std::uint32_t deviceClass) {
    cmsHPROFILE p = nullptr;
    if (!wide) {
        p = cmsCreate_sRGBProfile();
    } else {
        cmsCIExyY white;
        cmsWhitePointFromTemp(&white, 6504);
        const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
        cmsToneCurve* g = cmsBuildGamma(nullptr, 2.2);
        cmsToneCurve* curves[3] = {g, g, g};
        p = cmsCreateRGBProfile(&white, &primaries, curves);
        cmsFreeToneCurve(g);
    }
    cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(mlu, "en", "US", description.c_str());
    cmsWriteTag(p, cmsSigProfileDescriptionTag, mlu);
    cmsMLUfree(mlu);
    cmsSetDeviceClass(p, static_cast<cmsProfileClassSignature>(deviceClass));
    cmsSetProfileVersion(p, 2.1);
    fs::create_directories(folder);
    const fs::path path = folder / name;
    cmsSaveProfileToFile(p, path.c_str());
    cmsCloseProfile(p);
    return path.string();
}

std::string FakeDisplays::MonitorDeviceOfWindow(sys::HWND window) {
    for (auto& [w, name] : windows)
        if (w == window) return name;
    return devices.empty() ? std::string() : devices.front().deviceName;
}

std::vector<std::uint8_t> FakeDisplays::GetMonitorProfile(const std::string& name) {
    for (auto& [n, bytes] : profiles)
        if (n == name) return bytes;
    return {};
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ColorTest::SetUp() {
    // A short name: cache file names leave out the image's time and size once
    // the cache folder's path grows long.
    home.emplace("c");
    root = home->path();
    colorDir = root / "icc";
    programDir = root / "programdata" / "QEL Systems" / "color";
    fs::create_directories(colorDir);
    env.Set("TOLVEX_COLOR_DIRS", colorDir.string());
    env.Set("TOLVEX_PROGRAMDATA_DIR", (root / "programdata").string());
    env.Set("TOLVEX_ROAMINGAPPDATA_DIR", (root / "data").string());
    env.Set("TOLVEX_CACHE_DIR", (root / "cache").string());
    CreateDIBFactory();
    factory = GetDIBFactory();
}

void ColorTest::TearDown() {
    SetDisplayDevices(nullptr);
    factory.reset();
    DestroyDIBFactory();
}

}  // namespace color_test
