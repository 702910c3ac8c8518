#include "plugins/certification/certificate_table.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "platform/plugins/abi/certificate_abi.h"

namespace {

struct Fd {
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int fd;
};

bool ReadAt(int fd, std::uint64_t offset, void* out, std::size_t size) {
    auto* p = static_cast<std::uint8_t*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0) return false;
        p += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool FindSection(int fd, const char* name, ElfSectionPlace* place) {
    Elf64_Ehdr eh;
    if (!ReadAt(fd, 0, &eh, sizeof eh)) return false;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shnum > 4096 ||
        eh.e_shstrndx >= eh.e_shnum || (eh.e_phnum && eh.e_phentsize != sizeof(Elf64_Phdr)) || eh.e_phnum > 4096)
        return false;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    if (!ReadAt(fd, eh.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return false;
    std::uint64_t end = std::max<std::uint64_t>(sizeof eh, eh.e_shoff + std::uint64_t{eh.e_shnum} * eh.e_shentsize);
    if (eh.e_phnum) {
        std::vector<Elf64_Phdr> segments(eh.e_phnum);
        if (!ReadAt(fd, eh.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr))) return false;
        end = std::max<std::uint64_t>(end, eh.e_phoff + std::uint64_t{eh.e_phnum} * eh.e_phentsize);
        for (const Elf64_Phdr& p : segments) end = std::max<std::uint64_t>(end, p.p_offset + p.p_filesz);
    }
    const Elf64_Shdr& strtab = sections[eh.e_shstrndx];
    if (strtab.sh_size > (1u << 20)) return false;
    std::vector<char> names(strtab.sh_size + 1, '\0');
    if (!ReadAt(fd, strtab.sh_offset, names.data(), strtab.sh_size)) return false;
    *place = ElfSectionPlace{};
    for (const Elf64_Shdr& s : sections) {
        if (s.sh_type != SHT_NOBITS) end = std::max<std::uint64_t>(end, s.sh_offset + s.sh_size);
        if (place->found || s.sh_name >= strtab.sh_size || std::strcmp(names.data() + s.sh_name, name) != 0) continue;
        if (s.sh_type == SHT_NOBITS) continue;
        place->offset = s.sh_offset;
        place->size = s.sh_size;
        place->found = true;
    }
    place->imageEnd = end;
    return true;
}

}  // namespace

bool FindElfSection(const std::string& path, const char* name, ElfSectionPlace* place) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return f.fd >= 0 && FindSection(f.fd, name, place);
}

int ReadCertificateEntries(const std::string& path, std::uint16_t type, std::vector<CertificateEntry>* out) {
    out->clear();
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return kCertTableCannotOpen;
    ElfSectionPlace place;
    if (!FindSection(f.fd, apl::kCertificateSection, &place)) return kCertTableNotImage;
    if (!place.found || place.size > (1u << 20)) return kCertTableNoEntry;
    std::vector<std::uint8_t> table(place.size);
    if (!ReadAt(f.fd, place.offset, table.data(), table.size())) return kCertTableNoEntry;
    for (std::size_t at = 0; at + sizeof(apl::CertificateEntryHeader) <= table.size();) {
        apl::CertificateEntryHeader h;
        std::memcpy(&h, table.data() + at, sizeof h);
        if (h.dwLength == 0) break;  // the end of the table
        if (h.dwLength < sizeof h || h.dwLength > table.size() - at) return kCertTableBadEntry;
        if (h.wCertificateType == type) {
            CertificateEntry e;
            e.revision = h.wRevision;
            e.type = h.wCertificateType;
            e.data.assign(table.begin() + static_cast<std::ptrdiff_t>(at),
                          table.begin() + static_cast<std::ptrdiff_t>(at + h.dwLength));
            out->push_back(std::move(e));
        }
        at += (h.dwLength + 7u) & ~std::size_t{7};
    }
    return out->empty() ? kCertTableNoEntry : 0;
}

bool WriteCertificateEntries(const std::string& path, const std::vector<CertificateEntry>& entries) {
    ElfSectionPlace place;
    if (!FindElfSection(path, apl::kCertificateSection, &place) || !place.found) return false;
    std::vector<std::uint8_t> table(place.size, 0);
    std::size_t at = 0;
    for (const CertificateEntry& e : entries) {
        if (e.data.size() < sizeof(apl::CertificateEntryHeader) || at + e.data.size() > table.size()) return false;
        std::memcpy(table.data() + at, e.data.data(), e.data.size());
        at += (e.data.size() + 7u) & ~std::size_t{7};
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file) return false;
    file.seekp(static_cast<std::streamoff>(place.offset));
    file.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
    return static_cast<bool>(file.flush());
}

CertificateEntry MakeTaggedEntry(std::uint64_t tag, const std::vector<std::uint8_t>& sealed) {
    CertificateEntry e;
    e.revision = apl::kCertificateRevision;
    e.type = apl::kCertTypePkcsSignedData;
    const apl::CertificateEntryHeader h{static_cast<std::uint32_t>(16 + sealed.size()), e.revision, e.type};
    e.data.assign(16 + sealed.size(), 0);
    std::memcpy(e.data.data(), &h, sizeof h);
    std::memcpy(e.data.data() + 8, &tag, sizeof tag);
    if (!sealed.empty()) std::memcpy(e.data.data() + 16, sealed.data(), sealed.size());
    return e;
}

std::uint32_t Crc32Mpeg2(std::uint32_t state, const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < size; ++i) state = (state << 8) ^ table[((state >> 24) ^ data[i]) & 0xFFu];
    return state;
}

int ComputePlugInDigest(const std::string& path, std::uint32_t* crc, std::uint32_t* byteCount) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return kDigestCannotOpen;
    ElfSectionPlace place;
    if (!FindSection(f.fd, apl::kCertificateSection, &place)) return kDigestFailed;
    // The stream: the image in order, without the certificate table's bytes.
    struct Range {
        std::uint64_t from, to;
    };
    std::vector<Range> ranges;
    if (place.found) {
        ranges.push_back({0, place.offset});
        ranges.push_back({place.offset + place.size, place.imageEnd});
    } else {
        ranges.push_back({0, place.imageEnd});
    }
    std::uint32_t state = 0xFFFFFFFFu;
    std::uint64_t count = 0;
    std::vector<std::uint8_t> chunk(1 << 16);
    for (const Range& r : ranges) {
        for (std::uint64_t at = r.from; at < r.to;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), r.to - at));
            if (!ReadAt(f.fd, at, chunk.data(), n)) return kDigestFailed;
            state = Crc32Mpeg2(state, chunk.data(), n);
            count += n;
            at += n;
        }
    }
    if (crc) *crc = state;
    if (byteCount) *byteCount = static_cast<std::uint32_t>(count);
    return 0;
}
