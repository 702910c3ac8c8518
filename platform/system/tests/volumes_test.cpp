// Volumes from a mount table: the volume of a path, drive types, network
// shares.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system/volumes.h"

namespace {

class VolumesTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = std::filesystem::temp_directory_path() / ("mountinfo-" + std::to_string(::getpid()));
        std::ofstream(table) << "22 1 8:1 / / rw - ext4 /dev/nonexistent rw\n"
                                "30 22 0:40 / /media/my\\040card rw - vfat /dev/nonexistent2 rw\n"
                                "31 22 11:0 / /media/cd ro - udf /dev/nonexistent3 ro\n"
                                "32 22 0:41 / /mnt/share rw,relatime shared:5 - cifs //srv/photos rw\n"
                                "33 22 0:42 / /mnt/nfs rw - nfs4 nas:/export rw\n"
                                "34 22 0:43 / /run/user tmpfs - tmpfs tmpfs rw\n";
        ::setenv("TOLVEX_MOUNTINFO", table.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("TOLVEX_MOUNTINFO");
        std::filesystem::remove(table);
    }
    std::filesystem::path table;
};

TEST_F(VolumesTest, APathLiesOnTheMountWithTheLongestLeadingPoint) {
    struct Case {
        const char* path;
        const char* mount;
        sys::UINT type;
    } cases[] = {
        {"/home/x", "/", sys::DRIVE_FIXED},
        {"/media/my card/DCIM", "/media/my card", sys::DRIVE_FIXED},
        {"/media/my cardboard", "/", sys::DRIVE_FIXED},  // a point ends at a separator
        {"/media/cd", "/media/cd", sys::DRIVE_CDROM},
        {"/mnt/share/2020", "/mnt/share", sys::DRIVE_REMOTE},
        {"/run/user/1000", "/run/user", sys::DRIVE_RAMDISK},
    };
    for (const Case& c : cases) {
        sys::VolumeInfo v;
        ASSERT_TRUE(sys::GetVolumeOfPath(c.path, v)) << c.path;
        EXPECT_EQ(c.mount, v.mountPoint) << c.path;
        EXPECT_EQ(c.type, v.type) << c.path;
        EXPECT_EQ(c.type, sys::GetDriveType(c.path)) << c.path;
    }
}

TEST_F(VolumesTest, NetworkMountsNameTheirShareAndDisksAreListed) {
    sys::VolumeInfo cifs, nfs, disk;
    sys::GetVolumeOfPath("/mnt/share", cifs);
    sys::GetVolumeOfPath("/mnt/nfs/a", nfs);
    sys::GetVolumeOfPath("/home", disk);
    EXPECT_EQ("//srv/photos", sys::NetworkShareOf(cifs));
    EXPECT_EQ("//nas/export", sys::NetworkShareOf(nfs));
    EXPECT_EQ("", sys::NetworkShareOf(disk));
    const std::vector<sys::VolumeInfo> disks = sys::ListDiskVolumes();
    ASSERT_EQ(2u, disks.size());  // the two block devices that are not discs
    EXPECT_EQ("/", disks[0].mountPoint);
    EXPECT_EQ("/media/my card", disks[1].mountPoint);
}

}  // namespace
