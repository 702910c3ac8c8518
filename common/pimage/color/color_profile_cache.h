// CColorProfileCache: decides which ICC profile describes an image and keeps
// the profiles embedded in images as files of a per-user cache folder, so
// that each is extracted at most once per image version. Also computes the
// signature of the colour settings that the catalog stores with
// colour-managed thumbnails.
//
// An image's profile: the output profile its develop settings name (raw
// files), its embedded profile (written once into the cache), a profile its
// metadata implies (EXIF "R03" interoperability with an uncalibrated colour
// space means Adobe RGB), else the settings' default input profile. Images
// for which no profile file could be produced are remembered (process-wide,
// up to 10000 paths) so they are not decoded again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/pimage/color/color_options.h"
#include "core/containers/dir_entry.h"

class CDataManager;

// What the cache asks of a decoded image (the decoded-image class provides an
// adapter).
class IProfileImage {
public:
    virtual ~IProfileImage() = default;
    // The image file's path; empty when the image has no source or the
    // source has no path.
    virtual std::string GetSourcePath() = 0;
    // The image's own develop-settings text (empty when none).
    virtual std::u16string GetDevelopSettings() = 0;
    // Whether the current page's information was read already.
    virtual bool IsPageInfoRead() = 0;
    virtual bool HasColorProfile() = 0;
    // Opens the image once so that its information is read.
    virtual bool IsReadable() = 0;
    // The output profile its develop settings name, when that file exists.
    virtual std::string GetDevelopProfilePath() = 0;
    // Writes the embedded profile into a file.
    virtual bool SaveColorProfileToFile(const std::string& path) = 0;
    // From the EXIF of the current page of a new image over the same path:
    // the interoperability index text and the colour-space value; false when
    // either is missing.
    virtual bool ReadExifColorSpace(std::string& interopIndex, int& colorSpace) = 0;
};

// The directory entry of a file path, as the catalog's data manager finds it.
// The catalog installs the lookup; without one no entry is found.
using DirEntryLookup = DirEntryRefCountPtr (*)(CDataManager* dataManager, const std::string& path);
void SetDirEntryLookup(DirEntryLookup lookup);

// The colour-profile part of a develop-settings text: active only when the
// text says so and names one of the four working profiles.
bool ReadDevelopColorProfile(const std::u16string& settings, int& active, std::string& profileName);
bool IsWorkingColorSpaceProfile(const std::string& name);

class CColorProfileCache {
public:
    CColorProfileCache(ColorOptionsHandle settings, CDataManager* dataManager);
    ~CColorProfileCache();
    CColorProfileCache(const CColorProfileCache&) = delete;
    CColorProfileCache& operator=(const CColorProfileCache&) = delete;

    void SetSettings(ColorOptionsHandle settings) { m_settings = std::move(settings); }
    void ComputeSignature();
    std::uint32_t GetSignature() const { return m_signature; }
    // The per-user cache folder (with a trailing '/'); 1 when it exists.
    int GetICMCacheFolder();
    const std::string& GetFolder() const { return m_folder; }

    std::string GetImageProfilePath(const std::shared_ptr<IProfileImage>& image);
    // The image's own profile file; empty when it has none.
    std::string GetEmbeddedProfilePath(const std::shared_ptr<IProfileImage>& image, const DirEntryRefCountPtr& entry);
    // The cache file of an image's embedded profile: folder, the hash of the
    // file name in hexadecimal, "[", the file's local modification day, hour,
    // minute, second and size, "]", ".icm".
    std::string MakeProfileCacheFileName(const std::string& imagePath);
    // Forgets that the path has no profile; with deleteFile also deletes its
    // cache file and answers whether that worked.
    int RemoveCachedProfile(const std::string& imagePath, int deleteFile);
    int DeleteCachedProfileFile(const std::string& profilePath);
    // Start-up clean-up: empties the folder once it holds 1000 or more files.
    void CleanICMCache();

    // Number of paths remembered as having no profile (for diagnostics).
    static size_t GetNoProfileCount();

private:
    std::string m_folder;
    std::uint32_t m_signature = 0;
    CDataManager* m_dataManager;
    ColorOptionsHandle m_settings;
};

// h = h x 131 + c over the UTF-16 code units of the text, from `seed`.
std::uint32_t ProfileNameHash(const std::string& utf8, std::uint32_t seed = 0);
