#include "plugins/plugin_icons.h"

#include <cstring>
#include <fstream>

#include "platform/plugins/abi/icon_abi.h"
#include "plugins/certification/certificate_table.h"

namespace {

// Walks the records; `match` (index, id) picks one.
template <class Match>
std::vector<std::uint8_t> FindIcon(const std::string& path, Match match) {
    ElfSectionPlace place;
    if (!FindElfSection(path, apl::kIconSection, &place) || !place.found || place.size > (16u << 20)) return {};
    std::vector<std::uint8_t> section(place.size);
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(place.offset));
    if (!in.read(reinterpret_cast<char*>(section.data()), static_cast<std::streamsize>(section.size()))) return {};
    int index = 0;
    for (std::size_t at = 0; at + sizeof(apl::IconRecordHeader) <= section.size(); ++index) {
        apl::IconRecordHeader h;
        std::memcpy(&h, section.data() + at, sizeof h);
        if (std::memcmp(h.magic, apl::kIconMagic, 4) != 0 || h.size > section.size() - at - sizeof h) break;
        const std::uint8_t* data = section.data() + at + sizeof h;
        if (match(index, h.id)) return std::vector<std::uint8_t>(data, data + h.size);
        at += (sizeof h + h.size + 3u) & ~std::size_t{3};
    }
    return {};
}

}  // namespace

std::vector<std::uint8_t> ReadPlugInIcon(const std::string& path, int index) {
    if (index < 0) return {};
    return FindIcon(path, [index](int i, std::uint32_t) { return i == index; });
}

std::vector<std::uint8_t> ReadPlugInIconById(const std::string& path, std::uint32_t id) {
    return FindIcon(path, [id](int, std::uint32_t recordId) { return recordId == id; });
}
