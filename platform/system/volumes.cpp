#include "platform/system/volumes.h"

#include <sys/statvfs.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sys {

namespace fs = std::filesystem;

namespace {

// mountinfo escapes blanks and backslashes as octal "\040", "\134".
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += static_cast<char>(std::strtol(s.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool IsNetwork(const std::string& type) {
    static const char* const kNetwork[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph", "glusterfs"};
    for (const char* n : kNetwork)
        if (type == n) return true;
    return false;
}

bool Removable(const std::string& device) {
    if (device.rfind("/dev/", 0) != 0) return false;
    std::error_code ec;
    const fs::path real = fs::canonical(device, ec);
    std::string name = (ec ? fs::path(device) : real).filename().string();
    // A partition's disk: /sys/class/block/<part>/.. is the disk.
    for (const std::string& entry : {"/sys/class/block/" + name + "/removable", "/sys/class/block/" + name + "/../removable"}) {
        std::ifstream f(entry);
        int flag = 0;
        if (f >> flag) return flag == 1;
    }
    return false;
}

DWORD SerialOf(const std::string& device, const std::string& mountPoint) {
    std::error_code ec;
    if (device.rfind("/dev/", 0) == 0) {
        const fs::path real = fs::canonical(device, ec);
        for (fs::directory_iterator it("/dev/disk/by-uuid", ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code e2;
            if (fs::canonical(it->path(), e2) != real || e2) continue;
            std::string hex;
            for (char c : it->path().filename().string())
                if (std::isxdigit(static_cast<unsigned char>(c)) && hex.size() < 8) hex += c;
            if (!hex.empty()) return static_cast<DWORD>(std::strtoul(hex.c_str(), nullptr, 16));
        }
    }
    struct statvfs st {};
    if (::statvfs(mountPoint.c_str(), &st) == 0) return static_cast<DWORD>(st.f_fsid & 0xFFFFFFFFu);
    return 0;
}

std::vector<VolumeInfo> ReadMounts() {
    std::vector<VolumeInfo> out;
    const char* table = std::getenv("TOLVEX_MOUNTINFO");
    std::ifstream in(table && *table ? table : "/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream fields(line);
        std::string id, parent, devno, root, mountPoint, options, word;
        if (!(fields >> id >> parent >> devno >> root >> mountPoint >> options)) continue;
        while (fields >> word && word != "-") {}
        VolumeInfo v;
        if (!(fields >> v.fsType >> v.source)) continue;
        v.mountPoint = Unescape(mountPoint);
        v.source = Unescape(v.source);
        if (IsNetwork(v.fsType)) v.type = DRIVE_REMOTE;
        else if (v.fsType == "iso9660" || v.fsType == "udf") v.type = DRIVE_CDROM;
        else if (v.fsType == "tmpfs" || v.fsType == "ramfs") v.type = DRIVE_RAMDISK;
        else if (v.source.rfind("/dev/", 0) == 0) v.type = Removable(v.source) ? DRIVE_REMOVABLE : DRIVE_FIXED;
        else v.type = DRIVE_UNKNOWN;
        out.push_back(std::move(v));
    }
    return out;
}

}  // namespace

bool GetVolumeOfPath(const fs::path& p, VolumeInfo& out) {
    const std::string path = p.lexically_normal().generic_string();
    bool found = false;
    std::size_t best = 0;
    for (VolumeInfo& v : ReadMounts()) {
        const std::string& m = v.mountPoint;
        const bool leads = m == "/" ? !path.empty() && path[0] == '/'
                                    : path.compare(0, m.size(), m) == 0 && (path.size() == m.size() || path[m.size()] == '/');
        // The last mount of a point wins: it hides the ones before it.
        if (!leads || m.size() < best) continue;
        best = m.size();
        out = std::move(v);
        found = true;
    }
    if (found) out.serial = SerialOf(out.source, out.mountPoint);
    return found;
}

UINT GetDriveType(const fs::path& p) {
    VolumeInfo v;
    return GetVolumeOfPath(p, v) ? v.type : DRIVE_NO_ROOT_DIR;
}

std::vector<VolumeInfo> ListDiskVolumes() {
    std::vector<VolumeInfo> out;
    for (VolumeInfo& v : ReadMounts()) {
        if (v.type != DRIVE_FIXED && v.type != DRIVE_REMOVABLE) continue;
        v.serial = SerialOf(v.source, v.mountPoint);
        out.push_back(std::move(v));
    }
    return out;
}

std::string NetworkShareOf(const VolumeInfo& v) {
    if (v.type != DRIVE_REMOTE) return {};
    if (v.source.rfind("//", 0) == 0) return v.source;
    const auto colon = v.source.find(':');
    if (colon == std::string::npos) return {};
    std::string rest = v.source.substr(colon + 1);
    if (rest.empty() || rest[0] != '/') rest = "/" + rest;
    return "//" + v.source.substr(0, colon) + rest;
}

}  // namespace sys
