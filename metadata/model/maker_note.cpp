#include "metadata/model/maker_note.h"

#include "metadata/model/exiv2_bridge.h"
#include "metadata/model/lens_tables.h"
#include "platform/system/text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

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

struct CameraInfoOffsets {
    std::mutex mutex;
    std::map<std::string, std::size_t> byModel;  // trimmed, lower case
};
CameraInfoOffsets& GetCameraInfoOffsets() {
    static CameraInfoOffsets offsets;
    return offsets;
}
std::string ModelKey(std::string_view model) {
    std::string m = sys::LowerCase(model);
    m.erase(0, m.find_first_not_of(' '));
    m.erase(m.find_last_not_of(' ') + 1);
    return m;
}

// The bytes of the camera-info block as the camera wrote them.
std::vector<std::uint8_t> RawBytes(const Exiv2::Exifdatum& d, Exiv2::ByteOrder order) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max(0L, d.size())));
    if (!bytes.empty()) d.copy(bytes.data(), order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order);
    return bytes;
}

// The rows of every makers'-note field exiv2 decoded. Lens fields become lens
// tokens when the lens is in the maker's table, and stay without a value
// otherwise.
bool AppendRows(const Exiv2::ExifData& data, Exiv2::ByteOrder order, std::vector<std::string>* labels,
                std::vector<std::string>* values, sys::HMODULE resourceModule) {
    bool any = false;
    bool nikonLensDone = false;
    long canonLensRow = -1;
    std::vector<std::uint8_t> canonCameraInfo;
    for (const auto& d : data) {
        // "MakerNote" holds exiv2's own record of where the note was.
        if (!Exiv2::ExifTags::isMakerGroup(d.groupName()) || d.groupName() == "MakerNote") continue;
        std::string key = d.key();
        std::string label = d.tagLabel();
        std::string value;
        if (key == "Exif.CanonCs.LensType") {
            long id = d.toLong();
            value = FindLensIndex("CANON", static_cast<std::uint16_t>(id)) >= 0 ? MakeLensToken("CANON", static_cast<std::uint16_t>(id)) : "";
            canonLensRow = static_cast<long>(values->size());
        } else if (key == "Exif.Canon.CameraInfo") {
            canonCameraInfo = RawBytes(d, order);
            value = d.print(&data);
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
            std::uint64_t lensKey;
            if (NikonLensKey(data, d.groupName(), &lensKey)) {
                if (FindNikonLensIndex(lensKey) < 0) {
                    std::string name = d.print(&data);
                    if (!name.empty() && name != std::to_string(d.toLong()) && name[0] != '(') LearnNikonLens(lensKey, name);
                }
                if (FindNikonLensIndex(lensKey) >= 0) value = MakeNikonLensToken(lensKey);
            }
            // The Nikon lens is one row made of the lens-data fields.
            key = "Exif.Nikon3.Lens";
            label = "Lens";
        } else {
            value = d.print(&data);
        }
        labels->push_back(MakerNoteLabelText(key, label.empty() ? d.tagName() : label, resourceModule));
        values->push_back(std::move(value));
        any = true;
    }
    // The camera-info block names the lens when the camera settings do not
    // (no lens type there, or one the table does not know).
    std::uint16_t infoId = 0;
    if (!canonCameraInfo.empty() && (canonLensRow < 0 || (*values)[canonLensRow].empty())) {
        auto model = data.findKey(Exiv2::ExifKey("Exif.Image.Model"));
        if (model != data.end() &&
            CanonCameraInfoLensType(model->toString(), canonCameraInfo.data(), canonCameraInfo.size(), &infoId) &&
            FindLensIndex("CANON", infoId) >= 0) {
            if (canonLensRow >= 0) {
                (*values)[canonLensRow] = MakeLensToken("CANON", infoId);
            } else {
                labels->push_back(MakerNoteLabelText("Exif.CanonCs.LensType", "Lens Type", resourceModule));
                values->push_back(MakeLensToken("CANON", infoId));
            }
        }
    }
    return any;
}

// Largest gap put before a note to keep it at its original position; notes
// said to sit further away are placed right after the directories (their
// offset-based fields may then read wrong, the inline ones stay right).
constexpr long kMaxNotePosition = 16L << 20;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v, bool le) {
    b[at] = static_cast<std::uint8_t>(le ? v : v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(le ? v >> 8 : v);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, bool le) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * (le ? i : 3 - i)));
}

// A TIFF stream that holds the make, the model, the ISO speed (when given)
// and the note at the given position, so that exiv2 decodes the note with
// the offsets it had where it came from.
std::vector<std::uint8_t> WrapMakerNote(const std::uint8_t* note, std::uint32_t length, const std::string& make,
                                        const std::string& model, long position, bool le, long iso) {
    const std::uint16_t ifd0Count = model.empty() ? 2 : 3;
    const std::uint16_t exifCount = iso >= 0 ? 2 : 1;
    const std::size_t ifd0 = 8, ifd0Size = 2 + 12u * ifd0Count + 4;
    std::size_t at = ifd0 + ifd0Size;
    const std::size_t makeAt = at;
    at += make.size() + 1;
    const std::size_t modelAt = at;
    if (!model.empty()) at += model.size() + 1;
    at = (at + 1) & ~std::size_t(1);
    const std::size_t exifIfd = at;
    at += 2 + 12u * exifCount + 4;
    std::size_t noteAt = at;
    if (position >= static_cast<long>(at) && position <= kMaxNotePosition) noteAt = static_cast<std::size_t>(position);

    std::vector<std::uint8_t> b(noteAt + length, 0);
    b[0] = b[1] = le ? 'I' : 'M';
    Put16(b, 2, 42, le);
    Put32(b, 4, ifd0, le);
    auto entry = [&](std::size_t pos, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        Put16(b, pos, tag, le);
        Put16(b, pos + 2, type, le);
        Put32(b, pos + 4, count, le);
        if (type == TIFF_SHORT && count == 1) Put16(b, pos + 8, static_cast<std::uint16_t>(value), le);
        else Put32(b, pos + 8, value, le);
    };
    Put16(b, ifd0, ifd0Count, le);
    std::size_t e = ifd0 + 2;
    entry(e, 271, TIFF_ASCII, static_cast<std::uint32_t>(make.size() + 1), static_cast<std::uint32_t>(makeAt)), e += 12;
    if (!model.empty()) entry(e, 272, TIFF_ASCII, static_cast<std::uint32_t>(model.size() + 1), static_cast<std::uint32_t>(modelAt)), e += 12;
    entry(e, 34665, TIFF_LONG, 1, static_cast<std::uint32_t>(exifIfd));
    std::memcpy(&b[makeAt], make.data(), make.size());
    if (!model.empty()) std::memcpy(&b[modelAt], model.data(), model.size());
    Put16(b, exifIfd, exifCount, le);
    e = exifIfd + 2;
    if (iso >= 0) entry(e, 34855, TIFF_SHORT, 1, static_cast<std::uint32_t>(iso)), e += 12;
    entry(e, kExifMakerNoteTag, TIFF_UNDEFINED, length, static_cast<std::uint32_t>(noteAt));
    if (length) std::memcpy(&b[noteAt], note, length);
    return b;
}

bool IsTiffStream(const std::uint8_t* p, std::uint32_t n) {
    return n >= 8 && ((p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
                      (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42));
}

// The smallest stream that still decodes to the same note: make, model, ISO
// speed and the makers'-note fields, re-encoded by exiv2 (which lays the note
// out again with offsets that fit its new place). Empty when exiv2 cannot.
std::vector<std::uint8_t> ReencodeNote(const Exiv2::ExifData& data, Exiv2::ByteOrder order) {
    Exiv2::ExifData small;
    for (const auto& d : data) {
        const std::string key = d.key();
        if (key == "Exif.Image.Make" || key == "Exif.Image.Model" || key == "Exif.Photo.ISOSpeedRatings" ||
            key == "Exif.Photo.MakerNote" || d.groupName() == "MakerNote" || Exiv2::ExifTags::isMakerGroup(d.groupName()))
            small.add(d);
    }
    try {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, order == Exiv2::invalidByteOrder ? Exiv2::littleEndian : order, small);
        return std::vector<std::uint8_t>(blob.begin(), blob.end());
    } catch (const std::exception& e) {
        // The rows stand; only the self-contained form is missing.
        mdmodel::LogFailure("makers' note re-encoding", e.what());
        return {};
    }
}

void SetBlock(std::vector<std::uint8_t>* out, std::uint32_t* outLength, std::vector<std::uint8_t> bytes) {
    if (out) *out = std::move(bytes);
    if (outLength) *outLength = out ? static_cast<std::uint32_t>(out->size()) : 0;
}

}  // namespace

int MakerKindForMake(std::string_view make) {
    std::string m = sys::LowerCase(make);
    m.erase(0, m.find_first_not_of(' '));
    for (const auto& k : kMakes)
        if (m.rfind(k.prefix, 0) == 0) return k.kind;
    return MAKER_NONE;
}

void SetCanonCameraInfoLensOffset(std::string_view model, long offset) {
    auto& offsets = GetCameraInfoOffsets();
    std::lock_guard lock(offsets.mutex);
    if (offset < 0) offsets.byModel.erase(ModelKey(model));
    else offsets.byModel[ModelKey(model)] = static_cast<std::size_t>(offset);
}

bool CanonCameraInfoLensType(std::string_view model, const std::uint8_t* block, std::size_t size, std::uint16_t* id) {
    if (!block || !id) return false;
    std::size_t at;
    {
        auto& offsets = GetCameraInfoOffsets();
        std::lock_guard lock(offsets.mutex);
        auto it = offsets.byModel.find(ModelKey(model));
        if (it == offsets.byModel.end()) return false;
        at = it->second;
    }
    if (at >= size || size - at < 2) return false;
    std::uint16_t v = static_cast<std::uint16_t>((block[at] << 8) | block[at + 1]);
    if (v == 0) return false;
    *id = v;
    return true;
}

std::string MakerNoteLabelText(std::string_view tagKey, std::string_view decoderLabel, sys::HMODULE resourceModule) {
    (void)resourceModule;  // no string ids for these labels yet
    if (!decoderLabel.empty()) return std::string(decoderLabel);
    std::size_t dot = tagKey.rfind('.');
    return std::string(dot == std::string_view::npos ? tagKey : tagKey.substr(dot + 1));
}

int EncodeMakerNote(ExifMetadata* exif, const std::uint8_t* note, std::uint32_t length, std::string_view make,
                    std::string_view model, long position, std::uint32_t byteOrderWord, sys::HMODULE resourceModule,
                    std::vector<std::string>* labels, std::vector<std::string>* values, int* makerKind, int flag,
                    std::vector<std::uint8_t>* outBuffer, std::uint32_t* outLength) {
    if (makerKind) *makerKind = MAKER_NONE;
    SetBlock(outBuffer, outLength, {});
    if (!note || length == 0 || !labels || !values) return 0;
    const bool selfContained = position == 0 && IsTiffStream(note, length);
    if (make.empty() && !selfContained) return 0;
    std::string makeText(make), modelText(model);
    long iso = -1;
    if (exif) {
        long long v;
        if (auto item = exif->FindItem(34855); item && item->GetInt(&v) && v >= 0 && v <= 0xFFFF) iso = static_cast<long>(v);
    }
    try {
        mdmodel::InitExiv2();
        bool le = byteOrderWord != 0;
        std::vector<std::uint8_t> stream =
            selfContained ? std::vector<std::uint8_t>(note, note + length)
                          : WrapMakerNote(note, length, makeText, modelText, position, le, iso);
        Exiv2::ExifData data;
        Exiv2::ByteOrder order = Exiv2::ExifParser::decode(data, stream.data(), static_cast<std::uint32_t>(stream.size()));
        // A note without a header of its own reads in its file's byte order;
        // when the word given does not decode it, the other order is tried.
        auto hasMakerRows = [](const Exiv2::ExifData& d) {
            for (const auto& x : d)
                if (Exiv2::ExifTags::isMakerGroup(x.groupName()) && x.groupName() != "MakerNote") return true;
            return false;
        };
        if (!selfContained && !hasMakerRows(data)) {
            std::vector<std::uint8_t> other = WrapMakerNote(note, length, makeText, modelText, position, !le, iso);
            Exiv2::ExifData otherData;
            Exiv2::ByteOrder otherOrder =
                Exiv2::ExifParser::decode(otherData, other.data(), static_cast<std::uint32_t>(other.size()));
            if (hasMakerRows(otherData)) {
                data = std::move(otherData);
                order = otherOrder;
                stream = std::move(other);
            }
        }
        if (selfContained) {
            auto m = data.findKey(Exiv2::ExifKey("Exif.Image.Make"));
            if (m != data.end()) makeText = m->toString();
            auto md = data.findKey(Exiv2::ExifKey("Exif.Image.Model"));
            if (md != data.end()) modelText = md->toString();
        }
        int kind = MakerKindForMake(makeText);
        if (makerKind) *makerKind = kind;
        if (!AppendRows(data, order, labels, values, resourceModule)) return 0;
        std::vector<std::uint8_t> reencoded = selfContained ? std::move(stream) : ReencodeNote(data, order);
        if (exif) {
            if (!exif->FindItem(271) && !makeText.empty()) {
                auto item = std::make_unique<ExifMetadataItem>(271, TIFF_ASCII);
                item->SetAscii(makeText);
                exif->Add(std::move(item));
            }
            if (!exif->FindItem(272) && !modelText.empty()) {
                auto item = std::make_unique<ExifMetadataItem>(272, TIFF_ASCII);
                item->SetAscii(modelText);
                exif->Add(std::move(item));
            }
            auto decodedNote = data.findKey(Exiv2::ExifKey("Exif.Photo.MakerNote"));
            if (!selfContained || decodedNote == data.end())
                exif->Add(new ExifMetadataItem(kExifMakerNoteTag, TIFF_UNDEFINED, note, static_cast<long>(length)));
            else {
                std::vector<std::uint8_t> bytes(decodedNote->size());
                decodedNote->copy(bytes.data(), Exiv2::littleEndian);
                exif->Add(new ExifMetadataItem(kExifMakerNoteTag, TIFF_UNDEFINED, bytes.data(), static_cast<long>(bytes.size())));
            }
            // The table's block: every item of the table with the note laid
            // out afresh (the re-encoded stream alone would drop the rest).
            exif->SetRawBlock(reencoded);
            exif->SetRawBlock(exif->Serialize());
            exif->SetMakerNoteOffset(-1);
        }
        if (flag) SetBlock(outBuffer, outLength, std::move(reencoded));
        return 1;
    } catch (const std::exception& e) {
        mdmodel::LogFailure("makers' note", e.what());
        return 0;
    }
}

bool DecodeMakerNote(const ExifMetadata* exif, long position, std::vector<std::string>* labels,
                     std::vector<std::string>* values, sys::HMODULE resourceModule, int* makerKind,
                     std::uint32_t imageWord, bool jpg, int flag, std::vector<std::uint8_t>* outBlock,
                     std::uint32_t* outLength) {
    (void)jpg;
    (void)flag;
    if (makerKind) *makerKind = MAKER_NONE;
    SetBlock(outBlock, outLength, {});
    if (!exif || !labels || !values) return false;
    const ExifMetadataItem* note = exif->FindItem(kExifMakerNoteTag);
    if (!note || note->GetLength() == 0) return false;
    const auto& raw = exif->GetRawBlock();
    if (raw.empty()) {
        // A table built in memory: the note's own bytes at their position.
        return EncodeMakerNote(nullptr, note->GetData(), note->GetLength(), exif->GetMake(), exif->GetModel(), position,
                               imageWord, resourceModule, labels, values, makerKind, 0, nullptr, nullptr) != 0;
    }
    if (exif->GetMake().empty()) return false;
    if (makerKind) *makerKind = MakerKindForMake(exif->GetMake());
    try {
        mdmodel::InitExiv2();
        Exiv2::ExifData data;
        Exiv2::ByteOrder order = Exiv2::ExifParser::decode(data, raw.data(), static_cast<std::uint32_t>(raw.size()));
        if (!AppendRows(data, order, labels, values, resourceModule)) return false;
        if (exif->GetMakerNoteOffset() < 0 || exif->GetMakerNoteOffset() != position)
            SetBlock(outBlock, outLength, ReencodeNote(data, order));
        return true;
    } catch (const std::exception& e) {
        mdmodel::LogFailure("makers' note", e.what());
        return false;
    }
}
