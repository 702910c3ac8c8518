// Volumes: the Linux meaning of the drive-type, volume-information and
// logical-drive calls. A volume is a mount of /proc/self/mountinfo (or of the
// file named by TOLVEX_MOUNTINFO, in the same form); its "drive" is its mount
// point. Types: network file systems are remote, iso9660 and udf discs are
// CD-ROMs, a block device whose /sys entry says "removable" is removable,
// every other block device fixed. The serial number is the first eight hex
// digits of the file system's UUID where /dev/disk/by-uuid names it, else
// the low 32 bits of the file system id.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/wintypes.h"

namespace sys {

inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

struct VolumeInfo {
    std::string mountPoint;  // "/", "/media/card"
    std::string source;      // "/dev/sdb1", "//server/share", "server:/export"
    std::string fsType;
    std::string label;
    DWORD serial = 0;
    UINT type = DRIVE_UNKNOWN;
};

// The volume holding the path: the mount whose mount point is the longest
// leading part of it. False when there is none.
bool GetVolumeOfPath(const std::filesystem::path& p, VolumeInfo& out);
UINT GetDriveType(const std::filesystem::path& p);
// The volumes on removable and fixed disks, in mount order.
std::vector<VolumeInfo> ListDiskVolumes();
// A network volume's source as "//server/share" ("server:/export" becomes
// "//server/export"); empty for any other volume.
std::string NetworkShareOf(const VolumeInfo& v);

}  // namespace sys
