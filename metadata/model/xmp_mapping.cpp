#include "metadata/model/xmp_mapping.h"

#include "metadata/model/exiv2_bridge.h"

#include <exempi/xmp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

namespace {

struct PrefixNs {
    const char* prefix;
    const char* ns;
};

constexpr PrefixNs kPrefixes[] = {
    {"dc", kNsDC},
    {"xmp", kNsXMP},
    {"xmpRights", kNsXMPRights},
    {"tiff", kNsTIFF},
    {"exif", kNsEXIF},
    {"aux", kNsAUX},
    {"photoshop", kNsPhotoshop},
    {"Iptc4xmpCore", kNsIptcCore},
    {"tolvex", kQelXmpNamespace},
    {"tolvex-rs", kQelRegionsNamespace},
    {"tolvexmp", kQelPresetNamespace},
};

// The namespace of a "prefix:Name" property name, never reading past the
// shorter of the two texts. The tables below are constinit: every lookup is
// made by the compiler, none at start-up.
constexpr const char* NsOf(const char* name) {
    const std::string_view n(name);
    for (const auto& p : kPrefixes) {
        const std::string_view prefix(p.prefix);
        if (n.size() > prefix.size() && n[prefix.size()] == ':' && n.starts_with(prefix)) return p.ns;
    }
    return nullptr;
}

constexpr XmpProperty P(const char* name) { return XmpProperty{NsOf(name), name}; }
constexpr XmpProperty None() { return XmpProperty{}; }

constinit OwnFieldXmpRow g_own[kOwnFieldXmpRows] = {
    {1, P("tolvex:dpp"), P("tolvex:rpp"), 0, 1, 0},
    {2, P("tolvex:caption"), None(), 0, 0, 0},
    {3, P("tolvex:datetime"), None(), 0, 0, 0},
    {4, P("tolvex:author"), None(), 0, 0, 0},
    {5, P("xmp:Rating"), P("tolvex:rating"), 0, 0, 0},
    {6, P("tolvex:tagged"), None(), 0, 0, 0},
    {7, P("tolvex:notes"), None(), 0, 0, 0},
    {8, P("tolvex:keywords"), None(), 1, 0, 0},
    {9, P("tolvex:categories"), None(), 0, 0, 0},
    {10, P("tolvex:image_edited"), None(), 0, 0, 0},
    {11, P("tolvex:rawrppused"), None(), 0, 0, 0},
    {12, P("tolvex:GPSLatitudeExist"), None(), 0, 0, 0},
    {13, P("tolvex:GPSLongitudeExist"), None(), 0, 0, 0},
    {14, P("xmp:Label"), None(), 0, 0, 0},
    {15, P("tolvex:collections"), None(), 0, 0, 0},
    {16, P("tolvex:Snapshots"), XmpProperty{kQelXmpNamespace, nullptr}, 1, 0, 0},
    {17, P("tolvex-rs:Regions"), None(), 0, 0, 1},
};

constexpr std::uint32_t K(std::uint16_t record, std::uint16_t dataset) { return (std::uint32_t(dataset) << 16) | record; }

constinit IptcXmpRow g_iptc[kIptcXmpRows] = {
    {K(2, 5), 0, 1, 0, P("dc:title"), 0, 1},
    {K(2, 7), 0, 1, 0, P("tolvex:EditStatus"), 0, 0},
    {K(2, 10), 1, 1, 0, P("photoshop:Urgency"), 0, 0},
    {K(2, 15), 0, 1, 0, P("photoshop:Category"), 0, 0},
    {K(2, 20), 0, 1, 0, P("photoshop:SupplementalCategories"), 1, 0},
    {K(2, 22), 0, 1, 0, P("tolvex:FixtureIdentifier"), 0, 0},
    {K(2, 25), 0, 1, 0, P("dc:subject"), 1, 0},
    {K(2, 30), 4, 1, 0, P("tolvex:ReleaseDate"), 0, 0},
    {K(2, 35), 0, 1, 0, P("tolvex:ReleaseTime"), 0, 0},
    {K(2, 40), 0, 1, 0, P("photoshop:Instructions"), 0, 0},
    {K(2, 55), 4, 1, 0, P("photoshop:DateCreated"), 0, 0},
    {K(2, 60), 0, 1, 0, P("photoshop:DateCreated"), 0, 0},
    {K(2, 62), 4, 1, 0, P("xmp:CreateDate"), 0, 0},
    {K(2, 63), 0, 1, 0, P("xmp:CreateDate"), 0, 0},
    {K(2, 65), 0, 1, 0, P("tolvex:OriginatingProgram"), 0, 0},
    {K(2, 75), 0, 1, 0, P("tolvex:ObjectCycle"), 0, 0},
    {K(2, 80), 0, 1, 0, P("dc:creator"), 1, 0},
    {K(2, 85), 0, 1, 0, P("photoshop:AuthorsPosition"), 0, 0},
    {K(2, 90), 0, 1, 0, P("photoshop:City"), 0, 0},
    {K(2, 92), 0, 1, 0, P("Iptc4xmpCore:Location"), 0, 0},
    {K(2, 95), 0, 1, 0, P("photoshop:State"), 0, 0},
    {K(2, 100), 0, 1, 0, P("Iptc4xmpCore:CountryCode"), 0, 0},
    {K(2, 101), 0, 1, 0, P("photoshop:Country"), 0, 0},
    {K(2, 103), 0, 1, 0, P("photoshop:TransmissionReference"), 0, 0},
    {K(2, 105), 0, 1, 0, P("photoshop:Headline"), 0, 0},
    {K(2, 110), 0, 1, 0, P("photoshop:Credit"), 0, 0},
    {K(2, 115), 0, 1, 0, P("photoshop:Source"), 0, 0},
    {K(2, 116), 0, 1, 0, P("dc:rights"), 0, 1},
    {K(2, 120), 0, 1, 0, P("dc:description"), 0, 1},
    {K(2, 122), 0, 1, 0, P("photoshop:CaptionWriter"), 0, 0},
    {K(2, 4), 0, 1, 0, P("Iptc4xmpCore:IntellectualGenre"), 0, 0},
    {K(2, 12), 0, 1, 0, P("Iptc4xmpCore:SubjectCode"), 1, 0},
    {K(99, 1), 0, 0, 0, P("Iptc4xmpCore:Scene"), 1, 0},
    {K(99, 2), 0, 0, 0, P("xmpRights:UsageTerms"), 0, 1},
    {K(99, 3), 0, 0, 1, P("Iptc4xmpCore:CiAdrExtadr"), 0, 0},
    {K(99, 4), 0, 0, 1, P("Iptc4xmpCore:CiAdrCity"), 0, 0},
    {K(99, 5), 0, 0, 1, P("Iptc4xmpCore:CiAdrCtry"), 0, 0},
    {K(99, 6), 0, 0, 1, P("Iptc4xmpCore:CiEmailWork"), 0, 0},
    {K(99, 7), 0, 0, 1, P("Iptc4xmpCore:CiTelWork"), 0, 0},
    {K(99, 8), 0, 0, 1, P("Iptc4xmpCore:CiAdrPcode"), 0, 0},
    {K(99, 9), 0, 0, 1, P("Iptc4xmpCore:CiAdrRegion"), 0, 0},
    {K(99, 10), 0, 0, 1, P("Iptc4xmpCore:CiUrlWork"), 0, 0},
};

const ContactInfoXmpRow g_contact[kContactInfoXmpRows] = {
    {K(99, 3), kNsIptcCore, "Iptc4xmpCore:CreatorContactInfo"},
    {K(99, 4), kNsIptcCore, "Iptc4xmpCore:CreatorContactInfo"},
    {K(99, 5), kNsIptcCore, "Iptc4xmpCore:CreatorContactInfo"},
    {K(99, 6), kNsIptcCore, "Iptc4xmpCore:CreatorContactInfo"},
    {K(99, 7), kNsIptcCore, "Iptc4xmpCore:CreatorContactInfo"},
    {K(99, 8), kNsIptcCore, "Iptc4xmpCore:CreatorContactInfo"},
    {K(99, 9), kNsIptcCore, "Iptc4xmpCore:CreatorContactInfo"},
    {K(99, 10), kNsIptcCore, "Iptc4xmpCore:CreatorContactInfo"},
};

// tag, type, flag, primary, alternate, primary array, alternate array, localized
#define R(tag, type, flag, a, b, arr, loc) {tag, type, flag, a, b, arr, arr, loc}
constinit ExifXmpRow g_exif[kExifXmpRows] = {
    R(0x010E, 2, 0, P("dc:description"), P("tiff:ImageDescription"), 0, 1),
    R(0x8298, 2, 0, P("dc:rights"), P("tiff:Copyright"), 0, 1),
    R(0x0131, 2, 1, P("xmp:CreatorTool"), P("tiff:Software"), 0, 0),
    R(0x9003, 2, 0, P("exif:DateTimeOriginal"), P("photoshop:DateCreated"), 0, 0),
    R(0x9291, 2, 0, P("exif:DateTimeOriginal"), P("photoshop:DateCreated"), 0, 0),
    R(0x9004, 2, 0, P("exif:DateTimeDigitized"), P("xmp:CreateDate"), 0, 0),
    R(0x9292, 2, 0, P("exif:DateTimeDigitized"), P("xmp:CreateDate"), 0, 0),
    R(0x0132, 2, 0, P("xmp:ModifyDate"), P("tiff:DateTime"), 0, 0),
    R(0x9290, 2, 0, P("xmp:ModifyDate"), P("tiff:DateTime"), 0, 0),
    R(0xB002, 5, 0, P("exif:GPSLatitude"), None(), 0, 0),
    R(0xB001, 2, 0, P("exif:GPSLatitude"), None(), 0, 0),
    R(0xB004, 5, 0, P("exif:GPSLongitude"), None(), 0, 0),
    R(0xB003, 2, 0, P("exif:GPSLongitude"), None(), 0, 0),
    R(0xB014, 5, 0, P("exif:GPSDestLatitude"), None(), 0, 0),
    R(0xB013, 2, 0, P("exif:GPSDestLatitude"), None(), 0, 0),
    R(0xB016, 5, 0, P("exif:GPSDestLongitude"), None(), 0, 0),
    R(0xB015, 2, 0, P("exif:GPSDestLongitude"), None(), 0, 0),
    R(0xB007, 5, 0, P("exif:GPSTimeStamp"), None(), 0, 0),
    R(0xB01D, 2, 0, P("exif:GPSTimeStamp"), None(), 0, 0),
    R(0x010F, 2, 1, P("tiff:Make"), None(), 0, 0),
    R(0x0110, 2, 1, P("tiff:Model"), None(), 0, 0),
    R(0x0112, 3, 1, P("tiff:Orientation"), None(), 0, 0),
    R(0x011A, 5, 1, P("tiff:XResolution"), None(), 0, 0),
    R(0x011B, 5, 1, P("tiff:YResolution"), None(), 0, 0),
    R(0x0128, 3, 1, P("tiff:ResolutionUnit"), None(), 0, 0),
    R(0x0213, 3, 1, P("tiff:YCbCrPositioning"), None(), 0, 0),
    R(0x829A, 5, 1, P("exif:ExposureTime"), None(), 0, 0),
    R(0x829D, 5, 1, P("exif:FNumber"), None(), 0, 0),
    R(0x8822, 3, 1, P("exif:ExposureProgram"), None(), 0, 0),
    R(0x8824, 2, 1, P("exif:SpectralSensitivity"), None(), 0, 0),
    R(0x9000, 2, 1, P("exif:ExifVersion"), None(), 0, 0),
    R(0x9102, 5, 1, P("exif:CompressedBitsPerPixel"), None(), 0, 0),
    R(0x9201, 5, 1, P("exif:ShutterSpeedValue"), None(), 0, 0),
    R(0x9202, 5, 1, P("exif:ApertureValue"), None(), 0, 0),
    R(0x9203, 5, 1, P("exif:BrightnessValue"), None(), 0, 0),
    R(0x9204, 5, 1, P("exif:ExposureBiasValue"), None(), 0, 0),
    R(0x9205, 5, 1, P("exif:MaxApertureValue"), None(), 0, 0),
    R(0x9206, 5, 1, P("exif:SubjectDistance"), None(), 0, 0),
    R(0x9207, 3, 1, P("exif:MeteringMode"), None(), 0, 0),
    R(0x9208, 3, 1, P("exif:LightSource"), None(), 0, 0),
    R(0x920A, 5, 1, P("exif:FocalLength"), None(), 0, 0),
    R(0x9286, 7, 1, P("exif:UserComment"), None(), 0, 1),
    R(0xA000, 2, 1, P("exif:FlashpixVersion"), None(), 0, 0),
    R(0xA001, 3, 1, P("exif:ColorSpace"), None(), 0, 0),
    R(0xA002, 4, 1, P("exif:PixelXDimension"), None(), 0, 0),
    R(0xA003, 4, 1, P("exif:PixelYDimension"), None(), 0, 0),
    R(0xA004, 2, 1, P("exif:RelatedSoundFile"), None(), 0, 0),
    R(0xA20B, 5, 1, P("exif:FlashEnergy"), None(), 0, 0),
    R(0xA20E, 5, 1, P("exif:FocalPlaneXResolution"), None(), 0, 0),
    R(0xA20F, 5, 1, P("exif:FocalPlaneYResolution"), None(), 0, 0),
    R(0xA210, 3, 1, P("exif:FocalPlaneResolutionUnit"), None(), 0, 0),
    R(0xA215, 5, 1, P("exif:ExposureIndex"), None(), 0, 0),
    R(0xA217, 3, 1, P("exif:SensingMethod"), None(), 0, 0),
    R(0xA300, 7, 1, P("exif:FileSource"), None(), 0, 0),
    R(0xA301, 7, 1, P("exif:SceneType"), None(), 0, 0),
    R(0xA401, 3, 1, P("exif:CustomRendered"), None(), 0, 0),
    R(0xA402, 3, 1, P("exif:ExposureMode"), None(), 0, 0),
    R(0xA403, 3, 1, P("exif:WhiteBalance"), None(), 0, 0),
    R(0xA404, 5, 1, P("exif:DigitalZoomRatio"), None(), 0, 0),
    R(0xA405, 3, 1, P("exif:FocalLengthIn35mmFormat"), None(), 0, 0),
    R(0xA406, 3, 1, P("exif:SceneCaptureType"), None(), 0, 0),
    R(0xA407, 3, 1, P("exif:GainControl"), None(), 0, 0),
    R(0xA408, 3, 1, P("exif:Contrast"), None(), 0, 0),
    R(0xA409, 3, 1, P("exif:Saturation"), None(), 0, 0),
    R(0xA40A, 3, 1, P("exif:Sharpness"), None(), 0, 0),
    R(0xA40B, 3, 1, P("exif:DeviceSettingDescription"), None(), 0, 0),
    R(0xA40C, 3, 1, P("exif:SubjectDistanceRange"), None(), 0, 0),
    R(0xA420, 2, 1, P("exif:ImageUniqueID"), None(), 0, 0),
    R(0xA431, 2, 1, P("aux:SerialNumber"), None(), 0, 0),
    R(0xA434, 2, 1, P("aux:Lens"), None(), 0, 0),
    R(0xB005, 1, 0, P("exif:GPSAltitudeRef"), None(), 0, 0),
    R(0xB006, 5, 0, P("exif:GPSAltitude"), None(), 0, 0),
    R(0xB008, 2, 0, P("exif:GPSSatellites"), None(), 0, 0),
    R(0xB009, 2, 0, P("exif:GPSStatus"), None(), 0, 0),
    R(0xB00A, 2, 0, P("exif:GPSMeasureMode"), None(), 0, 0),
    R(0xB00B, 5, 0, P("exif:GPSDOP"), None(), 0, 0),
    R(0xB00D, 5, 0, P("exif:GPSSpeed"), None(), 0, 0),
    R(0xB00C, 2, 0, P("exif:GPSSpeedRef"), None(), 0, 0),
    R(0xB00E, 2, 0, P("exif:GPSTrackRef"), None(), 0, 0),
    R(0xB00F, 5, 0, P("exif:GPSTrack"), None(), 0, 0),
    R(0xB010, 2, 0, P("exif:GPSImgDirectionRef"), None(), 0, 0),
    R(0xB011, 5, 0, P("exif:GPSImgDirection"), None(), 0, 0),
    R(0xB012, 2, 0, P("exif:GPSMapDatum"), None(), 0, 0),
    R(0xB017, 2, 0, P("exif:GPSDestBearingRef"), None(), 0, 0),
    R(0xB018, 5, 0, P("exif:GPSDestBearing"), None(), 0, 0),
    R(0xB019, 2, 0, P("exif:GPSDestDistanceRef"), None(), 0, 0),
    R(0xB01A, 5, 0, P("exif:GPSDestDistance"), None(), 0, 0),
    R(0xB01B, 2, 0, P("exif:GPSProcessingMethod"), None(), 0, 0),
    R(0xB01C, 2, 0, P("exif:GPSAreaInformation"), None(), 0, 0),
    R(0xB01E, 3, 0, P("exif:GPSDifferential"), None(), 0, 0),
    R(0xB000, 1, 0, P("exif:GPSVersionID"), None(), 0, 0),
    R(0x0103, 3, 1, P("tiff:Compression"), None(), 0, 0),
    R(0x9209, 3, 1, P("exif:Flash"), None(), 0, 0),
    R(0x013E, 5, 1, P("tiff:WhitePoint"), None(), 1, 0),
    R(0x013F, 5, 1, P("tiff:PrimaryChromaticities"), None(), 1, 0),
    R(0x0211, 5, 1, P("tiff:YCbCrCoefficients"), None(), 1, 0),
    R(0x0214, 5, 1, P("tiff:ReferenceBlackWhite"), None(), 1, 0),
    R(0x8827, 3, 1, P("exif:ISOSpeedRatings"), None(), 1, 0),
    R(0x9101, 7, 1, P("exif:ComponentsConfiguration"), None(), 1, 0),
    R(0xA214, 4, 1, P("exif:SubjectLocation"), None(), 1, 0),
    R(0x9214, 3, 1, P("exif:SubjectArea"), None(), 1, 0),
    R(0x013B, 2, 0, P("dc:creator"), P("tiff:Artist"), 1, 0),
};
#undef R

std::once_flag g_sortOnce;

}  // namespace

std::string_view XmpProperty::Local() const {
    if (!name) return {};
    std::string_view s(name);
    auto colon = s.find(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

const char* XmpNamespaceForPrefix(std::string_view prefix) {
    for (const auto& p : kPrefixes)
        if (prefix == p.prefix) return p.ns;
    return nullptr;
}

namespace {

const PrefixNs kOwnNamespaces[] = {{kQelXmpPrefix, kQelXmpNamespace},
                                   {kQelRegionsPrefix, kQelRegionsNamespace},
                                   {kQelPresetPrefix, kQelPresetNamespace}};
// Which of them this copy of the library registered with exiv2.
bool g_exiv2Registered[std::size(kOwnNamespaces)] = {};

// exiv2 frees a registration's strings only when it is unregistered, never
// with its registry at exit.
void UnregisterExiv2Namespaces() {
    for (std::size_t i = 0; i < std::size(kOwnNamespaces); ++i)
        if (g_exiv2Registered[i]) Exiv2::XmpProperties::unregisterNs(kOwnNamespaces[i].ns);
}

}  // namespace

bool RegisterXmpNamespaces() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = xmp_init();
        for (std::size_t i = 0; i < std::size(kOwnNamespaces); ++i) {
            const PrefixNs& p = kOwnNamespaces[i];
            XmpStringPtr registered = xmp_string_new();
            if (!xmp_register_namespace(p.ns, p.prefix, registered)) ok = false;
            // The toolkit keeps an existing registration; it must be ours.
            std::string got = xmp_string_cstr(registered);
            if (!got.empty() && got != std::string(p.prefix) + ":" && got != p.prefix) ok = false;
            xmp_string_free(registered);
            try {
                mdmodel::InitExiv2();
                // exiv2's registry is one per process, but this library may be
                // linked into a process twice (the program and the encoder
                // plug-in): the first registration stands.
                if (Exiv2::XmpProperties::prefix(p.ns) != p.prefix) {
                    Exiv2::XmpProperties::registerNs(p.ns, p.prefix);
                    g_exiv2Registered[i] = true;
                }
            } catch (const std::exception& e) {
                mdmodel::LogFailure("XMP namespace", e.what());
            }
        }
        std::atexit(UnregisterExiv2Namespaces);
    });
    return ok;
}

void TerminateXmp() { xmp_terminate(); }

void SortXmpMappingTables() {
    std::call_once(g_sortOnce, [] {
        std::stable_sort(std::begin(g_exif), std::end(g_exif), [](const auto& a, const auto& b) { return a.tag < b.tag; });
        std::stable_sort(std::begin(g_iptc), std::end(g_iptc), [](const auto& a, const auto& b) { return a.key < b.key; });
        std::stable_sort(std::begin(g_own), std::end(g_own), [](const auto& a, const auto& b) { return a.id < b.id; });
    });
}

const OwnFieldXmpRow* OwnFieldXmpTable() { return g_own; }
const IptcXmpRow* IptcXmpTable() { return g_iptc; }
const ContactInfoXmpRow* ContactInfoXmpTable() { return g_contact; }
const ExifXmpRow* ExifXmpTable() { return g_exif; }

const OwnFieldXmpRow* FindOwnFieldXmpRow(std::uint32_t id) {
    SortXmpMappingTables();
    auto it = std::lower_bound(std::begin(g_own), std::end(g_own), id, [](const auto& r, std::uint32_t k) { return r.id < k; });
    return it != std::end(g_own) && it->id == id ? it : nullptr;
}

const ExifXmpRow* FindExifXmpRow(std::uint16_t tag) {
    SortXmpMappingTables();
    auto it = std::lower_bound(std::begin(g_exif), std::end(g_exif), tag, [](const auto& r, std::uint16_t k) { return r.tag < k; });
    return it != std::end(g_exif) && it->tag == tag ? it : nullptr;
}

const IptcXmpRow* FindIptcXmpRow(std::uint32_t key) {
    SortXmpMappingTables();
    auto it = std::lower_bound(std::begin(g_iptc), std::end(g_iptc), key, [](const auto& r, std::uint32_t k) { return r.key < k; });
    return it != std::end(g_iptc) && it->key == key ? it : nullptr;
}

const ContactInfoXmpRow* FindContactInfoXmpRow(std::uint32_t key) {
    for (const auto& r : g_contact)
        if (r.key == key) return &r;
    return nullptr;
}
