// ICC profile files: where they are, listing them for the settings dialogs,
// their descriptions and headers, the monitors' profiles and the profile a
// directory entry's metadata implies.
//
// Folders. The colour directory is the freedesktop ICC profile locations:
// the user's $XDG_DATA_HOME/icc (~/.local/share/icc), then <dir>/color/icc
// for every folder of $XDG_DATA_DIRS (/usr/local/share/color/icc,
// /usr/share/color/icc by default); TOLVEX_COLOR_DIRS (folders separated by
// ':') replaces that list, for tests. The program's own folder is
// "QEL Systems/color" under the common application-data folder, followed by
// the same folder under the user's data folder. The standard sRGB profile
// ("sRGB Color Space Profile.icm") comes with every installation; where no
// folder has it, the sRGB profile of the colour engine is written into the
// user's program colour folder on first request, so the default profile is
// always there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/dir_entry.h"
#include "platform/system/messages.h"

inline constexpr const char* kSRGBProfileName = "sRGB Color Space Profile.icm";
inline constexpr const char* kAdobeRGBProfileName = "AdobeRGB1998.icc";
inline constexpr const char* kDuvPhotoProfileName = "DuvPhoto.icm";
inline constexpr const char* kColorMatchRGBProfileName = "ColorMatchRGB.icc";

// The string resource whose text, found in an entry's colour-space metadata,
// means Adobe RGB.
inline constexpr unsigned kAdobeRGBMetadataStringId = 37866;

std::vector<std::filesystem::path> GetColorDirectories();
std::vector<std::filesystem::path> GetProgramColorFolders();

// The full path of a profile file: the first colour-directory folder holding
// it, else the first program colour folder; empty when none has it.
std::string GetColorProfilePath(std::string_view fileName);

using ProfileMap = std::map<std::string, std::string>;  // description -> path

// Lists the profiles of the colour directory (every *.icc, then every *.icm;
// with printerOnly only printer profiles and the standard sRGB profile), then
// those of the program colour folders not already listed under their file
// name (never the standard sRGB profile there). 1 when the list is not empty.
int EnumerateColorProfiles(std::vector<std::string>& descriptions, ProfileMap& pathByDescription, int printerOnly);
// "ColorMatchRGB.icc", "DuvPhoto.icm", "AdobeRGB1998.icc" and the standard
// sRGB profile, each from the colour directory, else from the program folder.
void AddStandardProfiles(std::vector<std::string>& descriptions, ProfileMap& pathByDescription);
// 0 when the file does not exist; otherwise appends its description (empty
// when the engine cannot read the profile) to the array, enters it in the map
// unless the description is there already, and answers 1.
int AddProfileToList(const std::string& path, std::vector<std::string>& descriptions, ProfileMap& pathByDescription);
// The profile's English description through the colour engine; 0 for an
// empty path or a profile the engine cannot open.
int GetColorProfileDescription(const std::string& path, std::string& description);
// The description read straight from the file's "desc" tag (ICC version 2
// text description, at most 260 characters); 0 when there is none.
int GetICCDescriptionTag(const std::string& path, std::string& description);
// The same over bytes in memory.
int ParseICCDescriptionTag(const std::uint8_t* data, std::size_t size, std::string& description);

// The profile header (128 bytes) of a file, when the file is a valid profile.
bool ReadProfileHeader(const std::string& path, std::uint8_t header[128]);
// 1 when the file is a valid profile of device class 'prtr'.
int IsPrinterProfile(const std::string& path);
// 1 when both files are valid profiles with byte-for-byte equal headers.
int ProfilesHaveSameHeader(const std::string& a, const std::string& b);
// A colour-engine profile handle (cmsHPROFILE) of a valid profile file,
// opened read-only; null for an empty path, a missing or invalid file. The
// caller closes it with CloseColorProfile.
void* OpenValidProfile(const std::string& path);
void CloseColorProfile(void* profile);

// ---- monitors -----------------------------------------------------------------------

// What the colour code needs of the display: the monitors attached to the
// desktop, the monitor a window is on and the ICC profile the desktop
// assigned to each monitor. The user-interface layer installs its own; with
// none installed there are no monitors.
struct DisplayDevice {
    std::string deviceName;
    bool attachedToDesktop = true;
};

class IDisplayDevices {
public:
    virtual ~IDisplayDevices() = default;
    virtual std::vector<DisplayDevice> EnumDisplayDevices() = 0;
    // The device name of the monitor holding the window (the primary
    // monitor for a null window or one on no monitor).
    virtual std::string MonitorDeviceOfWindow(sys::HWND window) = 0;
    // The profile bytes assigned to the monitor; empty when it has none.
    virtual std::vector<std::uint8_t> GetMonitorProfile(const std::string& deviceName) = 0;
};

void SetDisplayDevices(std::shared_ptr<IDisplayDevices> devices);
std::shared_ptr<IDisplayDevices> GetDisplayDevices();

// The profile file of a monitor: its profile bytes kept in a file of the
// per-user display-profile folder (named by the bytes' hash, so an unchanged
// profile keeps its path); empty when the monitor has no profile.
std::string GetDeviceProfile(const std::string& deviceName);
// GetDeviceProfile of the primary monitor.
std::string GetPrimaryMonitorProfile();

// ---- metadata -------------------------------------------------------------------------

// The profile file name an entry's metadata implies: "AdobeRGB1998.icc" when
// the first non-empty text of the metadata fields 222, 269 and 349 equals the
// text of string 37866, else the standard sRGB name (also for no entry).
std::string GetProfileNameFromMetadata(const DirEntryRefCountPtr& entry);

// String lookup for the texts above (ui::TryLoadString fits). Without one,
// the built-in English texts are used. Install it once at start-up.
using ColorStringLoader = bool (*)(unsigned int id, std::string* out);
void SetColorStringLoader(ColorStringLoader loader);
std::string LoadColorString(unsigned int id);
