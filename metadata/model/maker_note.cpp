#include "metadata/model/maker_note.h"

#include "metadata/model/exiv2_bridge.h"
#include "metadata/model/lens_tables.h"
#include "platform/system/text.h"

#include <cstring>

namespace {

struct MakeKind {
    const char* prefix;
    int kind;
};
constexpr MakeKind kMakes[] = {
    {"canon", MAKER_CANON},       {"casio", MAKER_CASIO},     {"fujifilm", MAKER_FUJIFILM}, {"nikon", MAKER_NIKON},
    {"olympus", MAKER_OLYMPUS},   {"om digital", MAKER_OLYMPUS}, {"panasonic", MAKER_PANASONIC},
    {"pentax", MAKER_PENTAX},     {"ricoh imaging", MAKER_PENTAX}, {"asahi", MAKER_PENTAX}, {"sony", MAKER_SONY},
    {"minolta", MAKER_MINOLTA},   {"konica minolta", MAKER_MINOLTA}, {"samsung", MAKER_SAMSUNG}, {"sigma", MAKER_SIGMA},
};

bool Group(const Exiv2::Exifdatum& d, std::initializer_list<const char*> names) {
    std::string g = d.groupName();
    for (const char* n : names)
        if (g == n) return true;
    return false;
}

long Byte(const Exiv2::ExifData& data, const char* key) {
    auto it = data.findKey(Exiv2::ExifKey(key));
    if (it == data.end() || it->count() == 0) return -1;
    return it->toLong(0);
}

// The Nikon lens key: seven bytes of the decoded lens data and the lens-type
// byte (its first byte, or its fourth when the first is 0 and there are four).
bool NikonLensKey(const Exiv2::ExifData& data, const std::string& ld, std::uint64_t* key) {
    const char* fields[] = {"LensIDNumber", "LensFStops", "MinFocalLength", "MaxFocalLength",
                            "MaxApertureAtMinFocal", "MaxApertureAtMaxFocal", "MCUVersion"};
    std::uint64_t k = 0;
    for (const char* f : fields) {
        long b = Byte(data, ("Exif." + ld + "." + f).c_str());
        if (b < 0) return false;
        k = (k << 8) | static_cast<std::uint64_t>(b & 0xFF);
    }
    auto type = data.findKey(Exiv2::ExifKey("Exif.Nikon3.LensType"));
    long lensType = 0;
    if (type != data.end() && type->count() > 0) {
        lensType = type->toLong(0);
        if (lensType == 0 && type->count() >= 4) lensType = type->toLong(3);
    }
    *key = (k << 8) | static_cast<std::uint64_t>(lensType & 0xFF);
    return true;
}

}  // namespace

int MakerKindForMake(std::string_view make) {
    std::string m = sys::LowerCase(make);
    m.erase(0, m.find_first_not_of(' '));
    for (const auto& k : kMakes)
        if (m.rfind(k.prefix, 0) == 0) return k.kind;
    return MAKER_NONE;
}

bool DecodeMakerNote(const ExifMetadata& exif, std::vector<std::string>* labels, std::vector<std::string>* values,
                     int* makerKind) {
    if (makerKind) *makerKind = MAKER_NONE;
    const auto& raw = exif.GetRawBlock();
    if (raw.empty() || !exif.FindItem(kExifMakerNoteTag)) return false;
    int kind = MakerKindForMake(exif.GetMake());
    try {
        mdmodel::InitExiv2();
        Exiv2::ExifData data;
        Exiv2::ExifParser::decode(data, raw.data(), static_cast<std::uint32_t>(raw.size()));
        bool any = false;
        bool nikonLensDone = false;
        for (const auto& d : data) {
            if (!Exiv2::ExifTags::isMakerGroup(d.groupName())) continue;
            std::string label = d.tagLabel();
            if (label.empty()) label = d.tagName();
            std::string value;
            if (d.key() == "Exif.CanonCs.LensType") {
                long id = d.toLong();
                value = FindLensIndex("CANON", static_cast<std::uint16_t>(id)) >= 0 ? MakeLensToken("CANON", static_cast<std::uint16_t>(id)) : "";
            } else if (Group(d, {"Pentax", "PentaxDng"}) && d.tag() == 0x003F) {
                long a = d.count() > 0 ? d.toLong(0) : 0, b = d.count() > 1 ? d.toLong(1) : 0;
                if (a == 0 && b == 0 && d.count() >= 4) a = d.toLong(2), b = d.toLong(3);
                std::uint16_t id = static_cast<std::uint16_t>(((a & 0xFF) << 8) | (b & 0xFF));
                value = FindLensIndex("PENTAX", id) >= 0 ? MakeLensToken("PENTAX", id) : "";
            } else if (Group(d, {"Samsung2"}) && d.tag() == 0xA003) {
                std::uint16_t id = static_cast<std::uint16_t>(d.toLong());
                value = FindLensIndex("SAMSUNG", id) >= 0 ? MakeLensToken("SAMSUNG", id) : "";
            } else if (Group(d, {"Sony1", "Sony2"}) && d.tag() == 0xB027) {
                std::uint16_t id = static_cast<std::uint16_t>(d.toLong() & 0xFFFF);
                value = FindLensIndex("SONY", id) >= 0 ? MakeLensToken("SONY", id) : "";
            } else if (Group(d, {"NikonLd1", "NikonLd2", "NikonLd3"}) && d.tagName() == "LensIDNumber") {
                if (nikonLensDone) continue;
                nikonLensDone = true;
                std::uint64_t key;
                if (NikonLensKey(data, d.groupName(), &key)) {
                    if (FindNikonLensIndex(key) < 0) {
                        std::string name = d.print(&data);
                        if (!name.empty() && name != std::to_string(d.toLong()) && name[0] != '(') LearnNikonLens(key, name);
                    }
                    if (FindNikonLensIndex(key) >= 0) value = MakeNikonLensToken(key);
                }
                label = "Lens";
            } else {
                value = d.print(&data);
            }
            labels->push_back(std::move(label));
            values->push_back(std::move(value));
            any = true;
        }
        if (makerKind) *makerKind = kind;
        return any;
    } catch (const std::exception& e) {
        mdmodel::LogFailure("makers' note", e.what());
        if (makerKind) *makerKind = kind;
        return false;
    }
}
