// Writes the seed files of the profile-description fuzzer: profiles Little
// CMS makes, in the version 4 form (multi-language descriptions) and the
// version 2 form (text descriptions).
//
//   icc_fuzz_seeds <folder>
#include <lcms2.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool Save(cmsHPROFILE profile, double version, const std::string& path) {
    if (!profile) return false;
    cmsSetProfileVersion(profile, version);
    cmsUInt32Number size = 0;
    bool ok = cmsSaveProfileToMem(profile, nullptr, &size) && size > 0;
    std::vector<char> bytes(size);
    ok = ok && cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    if (ok) std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
    const bool ok = Save(cmsCreate_sRGBProfile(), 4.3, folder + "srgb-v4.icc") &&
                    Save(cmsCreate_sRGBProfile(), 2.1, folder + "srgb-v2.icc") &&
                    Save(cmsCreateGrayProfile(cmsD50_xyY(), gamma), 2.1, folder + "grey-v2.icc") &&
                    Save(cmsCreateLab4Profile(nullptr), 4.3, folder + "lab-v4.icc");
    cmsFreeToneCurve(gamma);
    return ok ? 0 : 1;
}
