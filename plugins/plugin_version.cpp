#include "plugins/plugin_version.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

bool ReadPlugInVersion(const std::string& path, PlugInVersionRecord* record) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    Elf64_Ehdr eh;
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return false;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 ||
        eh.e_shstrndx >= eh.e_shnum)
        return false;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    in.seekg(static_cast<std::streamoff>(eh.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sections.data()),
                 static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr))))
        return false;
    const Elf64_Shdr& strtab = sections[eh.e_shstrndx];
    if (strtab.sh_size > (1u << 20)) return false;
    std::vector<char> names(strtab.sh_size + 1, '\0');
    in.seekg(static_cast<std::streamoff>(strtab.sh_offset));
    if (!in.read(names.data(), static_cast<std::streamsize>(strtab.sh_size))) return false;
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_name >= strtab.sh_size) continue;
        if (std::strcmp(names.data() + s.sh_name, kPlugInVersionSection) != 0) continue;
        if (s.sh_type == SHT_NOBITS || s.sh_size < apl::kVersionRecordMinSize) return false;
        PlugInVersionRecord r{};
        const std::size_t length = std::min<std::size_t>(s.sh_size, sizeof r);
        in.seekg(static_cast<std::streamoff>(s.sh_offset));
        if (!in.read(reinterpret_cast<char*>(&r), static_cast<std::streamsize>(length))) return false;
        if (std::memcmp(r.magic, apl::kVersionMagic, sizeof r.magic) != 0) return false;
        r.companyName[sizeof r.companyName - 1] = '\0';
        r.fileDescription[sizeof r.fileDescription - 1] = '\0';
        if (record) *record = r;
        return true;
    }
    return false;
}

bool GetFixedFileVersion(const std::string& path, FixedFileVersion* version) {
    PlugInVersionRecord r;
    if (!ReadPlugInVersion(path, &r)) return false;
    if (version) *version = FixedFileVersion{r.major, r.minor, r.build, r.revision};
    return true;
}

std::string GetFileCompanyName(const std::string& path) {
    PlugInVersionRecord r;
    if (!ReadPlugInVersion(path, &r)) return {};
    return r.companyName;
}

std::string GetFileDescription(const std::string& path) {
    PlugInVersionRecord r;
    if (!ReadPlugInVersion(path, &r)) return {};
    return r.fileDescription;
}
