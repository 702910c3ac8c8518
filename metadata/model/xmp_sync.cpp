#include "metadata/model/xmp_sync.h"

#include "metadata/model/exif_metadata.h"
#include "metadata/model/iptc_metadata.h"
#include "metadata/model/qel_metadata.h"
#include "metadata/model/xmp_mapping.h"
#include "platform/system/eventlog.h"
#include "platform/system/text.h"

#include <exempi/xmp.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

struct XStr {
    XmpStringPtr s = xmp_string_new();
    XStr() = default;
    XStr(const XStr&) = delete;
    ~XStr() { xmp_string_free(s); }
    std::string str() const { return xmp_string_cstr(s); }
};

class Xmp {
public:
    Xmp() {
        RegisterXmpNamespaces();
        m_p = xmp_new_empty();
    }
    Xmp(const Xmp&) = delete;
    ~Xmp() {
        if (m_p) xmp_free(m_p);
    }
    XmpPtr get() const { return m_p; }
    // An empty text parses as an empty packet.
    bool Parse(std::string_view text) {
        while (!text.empty() && (text.back() == '\0' || std::isspace(static_cast<unsigned char>(text.back()))))
            text.remove_suffix(1);
        if (text.empty()) return true;
        if (!xmp_parse(m_p, text.data(), text.size())) {
            sys::DebugOut("metadata: XMP packet rejected (error %d)\n", xmp_get_error());
            return false;
        }
        return true;
    }
    std::string Serialize() const {
        XStr out;
        if (!xmp_serialize(m_p, out.s, XMP_SERIAL_OMITPACKETWRAPPER, 0)) return {};
        return out.str();
    }
    bool Get(const char* ns, const char* path, std::string* value, uint32_t* bits = nullptr) const {
        XStr v;
        uint32_t b = 0;
        if (!xmp_get_property(m_p, ns, path, v.s, &b)) return false;
        if (value) *value = v.str();
        if (bits) *bits = b;
        return true;
    }
    bool Has(const char* ns, const char* path) const { return xmp_has_property(m_p, ns, path); }
    // The values of a property: array items, the x-default text of an
    // alternative text, or the simple value.
    bool GetValues(const char* ns, const char* path, std::vector<std::string>* out) const {
        out->clear();
        std::string v;
        uint32_t bits = 0;
        if (!Get(ns, path, &v, &bits)) return false;
        if (XMP_IS_ARRAY_ALTTEXT(bits)) {
            XStr lang, text;
            if (xmp_get_localized_text(m_p, ns, path, "", "x-default", lang.s, text.s, nullptr)) out->push_back(text.str());
            return true;
        }
        if (XMP_IS_PROP_ARRAY(bits)) {
            for (int i = 1;; ++i) {
                XStr item;
                uint32_t ib = 0;
                if (!xmp_get_array_item(m_p, ns, path, i, item.s, &ib)) break;
                if (XMP_IS_PROP_SIMPLE(ib)) out->push_back(item.str());
            }
            return true;
        }
        if (XMP_IS_PROP_STRUCT(bits)) return false;
        out->push_back(v);
        return true;
    }
    void Set(const char* ns, const char* path, const std::string& value, uint32_t options = 0) {
        xmp_set_property(m_p, ns, path, value.c_str(), options);
    }
    void SetArray(const char* ns, const char* path, const std::vector<std::string>& values, bool ordered) {
        xmp_delete_property(m_p, ns, path);
        for (const auto& v : values)
            xmp_append_array_item(m_p, ns, path, ordered ? XMP_PROP_ARRAY_IS_ORDERED : XMP_PROP_VALUE_IS_ARRAY,
                                  v.c_str(), 0);
    }
    void SetLocalized(const char* ns, const char* path, const std::string& value) {
        xmp_delete_property(m_p, ns, path);
        xmp_set_localized_text(m_p, ns, path, "", "x-default", value.c_str(), 0);
    }
    void Delete(const char* ns, const char* path) { xmp_delete_property(m_p, ns, path); }

private:
    XmpPtr m_p = nullptr;
};

std::string Fmt(double v) {
    std::string s = sys::Format("%.10g", v);
    return s;
}

// ---- regions ---------------------------------------------------------------

const char* const RS = kQelRegionsNamespace;

std::string RsPath(const std::string& base, const char* field) { return base + "/tolvex-rs:" + field; }

void ReadArea(const Xmp& x, const std::string& base, RegionArea* a) {
    std::string v;
    if (x.Get(RS, RsPath(base, "x").c_str(), &v)) a->x = std::atof(v.c_str());
    if (x.Get(RS, RsPath(base, "y").c_str(), &v)) a->y = std::atof(v.c_str());
    if (x.Get(RS, RsPath(base, "w").c_str(), &v)) a->w = std::atof(v.c_str());
    if (x.Get(RS, RsPath(base, "h").c_str(), &v)) a->h = std::atof(v.c_str());
}

void WriteArea(Xmp& x, const std::string& base, const RegionArea& a) {
    x.Set(RS, RsPath(base, "x").c_str(), Fmt(a.x));
    x.Set(RS, RsPath(base, "y").c_str(), Fmt(a.y));
    x.Set(RS, RsPath(base, "w").c_str(), Fmt(a.w));
    x.Set(RS, RsPath(base, "h").c_str(), Fmt(a.h));
}

bool ReadRegions(const Xmp& x, CRegions* r) {
    const std::string root = "tolvex-rs:Regions";
    uint32_t bits = 0;
    if (!x.Get(RS, root.c_str(), nullptr, &bits) || !XMP_IS_PROP_STRUCT(bits)) return false;
    *r = CRegions{};
    std::string v;
    if (x.Get(RS, RsPath(root, "ID").c_str(), &v)) r->id = std::strtoull(v.c_str(), nullptr, 10);
    if (x.Get(RS, RsPath(root, "Version").c_str(), &v)) r->version = static_cast<std::uint32_t>(std::strtoul(v.c_str(), nullptr, 10));
    std::string dims = RsPath(root, "AppliedToDimensions");
    if (x.Get(RS, RsPath(dims, "w").c_str(), &v)) r->appliedWidth = std::atoi(v.c_str());
    if (x.Get(RS, RsPath(dims, "h").c_str(), &v)) r->appliedHeight = std::atoi(v.c_str());
    if (x.Get(RS, RsPath(dims, "unit").c_str(), &v)) r->appliedUnit = v;
    std::string list = RsPath(root, "RegionList");
    for (int i = 1; i < 100000; ++i) {
        std::string item = list + "[" + std::to_string(i) + "]";
        if (!x.Has(RS, item.c_str())) break;
        FaceRegion f;
        x.Get(RS, RsPath(item, "Name").c_str(), &f.name);
        x.Get(RS, RsPath(item, "Type").c_str(), &f.type);
        ReadArea(x, RsPath(item, "DLYArea"), &f.dlyArea);
        ReadArea(x, RsPath(item, "ALGArea"), &f.algArea);
        if (x.Get(RS, RsPath(item, "DLYRotation").c_str(), &v)) f.dlyRotation = std::atof(v.c_str());
        if (x.Get(RS, RsPath(item, "ALGRotation").c_str(), &v)) f.algRotation = std::atof(v.c_str());
        if (x.Get(RS, RsPath(item, "NameAssignType").c_str(), &v)) f.nameAssignType = std::atoi(v.c_str());
        if (x.Get(RS, RsPath(item, "PageNum").c_str(), &v)) f.pageNum = std::atoi(v.c_str());
        if (x.Get(RS, RsPath(item, "Distance").c_str(), &v)) f.distance = std::atof(v.c_str());
        r->regions.push_back(std::move(f));
    }
    return true;
}

void WriteRegions(Xmp& x, const CRegions& r) {
    const std::string root = "tolvex-rs:Regions";
    x.Delete(RS, root.c_str());
    x.Set(RS, RsPath(root, "ID").c_str(), std::to_string(r.id));
    x.Set(RS, RsPath(root, "Version").c_str(), std::to_string(r.version));
    std::string dims = RsPath(root, "AppliedToDimensions");
    x.Set(RS, RsPath(dims, "w").c_str(), std::to_string(r.appliedWidth));
    x.Set(RS, RsPath(dims, "h").c_str(), std::to_string(r.appliedHeight));
    x.Set(RS, RsPath(dims, "unit").c_str(), r.appliedUnit);
    std::string list = RsPath(root, "RegionList");
    int i = 0;
    for (const auto& f : r.regions) {
        xmp_append_array_item(x.get(), RS, list.c_str(), XMP_PROP_ARRAY_IS_ORDERED, nullptr, XMP_PROP_VALUE_IS_STRUCT);
        std::string item = list + "[" + std::to_string(++i) + "]";
        x.Set(RS, RsPath(item, "Name").c_str(), f.name);
        x.Set(RS, RsPath(item, "Type").c_str(), f.type);
        WriteArea(x, RsPath(item, "DLYArea"), f.dlyArea);
        WriteArea(x, RsPath(item, "ALGArea"), f.algArea);
        x.Set(RS, RsPath(item, "DLYRotation").c_str(), Fmt(f.dlyRotation));
        x.Set(RS, RsPath(item, "ALGRotation").c_str(), Fmt(f.algRotation));
        x.Set(RS, RsPath(item, "NameAssignType").c_str(), std::to_string(f.nameAssignType));
        x.Set(RS, RsPath(item, "PageNum").c_str(), std::to_string(f.pageNum));
        x.Set(RS, RsPath(item, "Distance").c_str(), Fmt(f.distance));
    }
}

// ---- own properties --------------------------------------------------------

void ReadOwn(const Xmp& x, QelMetadata* table, std::uint32_t key) {
    for (int i = 0; i < kOwnFieldXmpRows; ++i) {
        const OwnFieldXmpRow& row = OwnFieldXmpTable()[i];
        if (key != 0 && row.id != key) continue;
        if (row.isStruct) {
            CRegions regions;
            if (ReadRegions(x, &regions)) table->Set(QelMetadataItem(row.id, WriteFaceRegionsXmp(regions)));
            continue;
        }
        for (const XmpProperty* p : {&row.primary, &row.alternate}) {
            if (p->Empty() || !p->name) continue;
            std::vector<std::string> values;
            if (!x.GetValues(p->ns, p->name, &values)) continue;
            QelMetadataItem item(row.id);
            item.SetValues(std::move(values));
            table->Set(item);
            break;
        }
    }
}

void WriteOwn(Xmp& x, const QelMetadata& table) {
    for (int i = 0; i < table.GetCount(); ++i) {
        const QelMetadataItem* item = table.GetItem(i);
        const OwnFieldXmpRow* row = FindOwnFieldXmpRow(item->GetKey());
        if (!row) continue;
        const auto& values = item->GetValues();
        if (row->isStruct) {
            CRegions regions;
            if (values.empty() || values[0].empty() || !ReadFaceRegionsXmp(values[0], &regions)) x.Delete(RS, "tolvex-rs:Regions");
            else WriteRegions(x, regions);
            continue;
        }
        const char* ns = row->primary.ns;
        const char* name = row->primary.name;
        if (row->alternate.name) x.Delete(row->alternate.ns, row->alternate.name);
        if (values.empty()) {
            x.Delete(ns, name);
        } else if (row->isArray) {
            x.SetArray(ns, name, values, row->id == QMK_SNAPSHOTS);
        } else if (row->isLocalized) {
            x.SetLocalized(ns, name, values[0]);
        } else {
            x.Delete(ns, name);
            x.Set(ns, name, values[0]);
        }
    }
}

// ---- EXIF <-> XMP ----------------------------------------------------------

bool IsDateTag(std::uint16_t t) { return t == 0x0132 || t == 0x9003 || t == 0x9004; }
std::uint16_t SubSecTagFor(std::uint16_t t) { return t == 0x0132 ? 0x9290 : t == 0x9003 ? 0x9291 : 0x9292; }
bool IsSubSecTag(std::uint16_t t) { return t >= 0x9290 && t <= 0x9292; }

std::string ExifDateToXmp(const std::string& s, const std::string& subsec) {
    int y, mo, d, h, mi, se;
    if (std::sscanf(s.c_str(), "%4d:%2d:%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &se) != 6) return {};
    std::string out = sys::Format("%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, se);
    if (!subsec.empty() && std::all_of(subsec.begin(), subsec.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        out += "." + subsec;
    return out;
}

// (lat/long rational tag, its reference tag)
struct CoordPair {
    std::uint16_t value, ref;
};
constexpr CoordPair kCoords[] = {{0xB002, 0xB001}, {0xB004, 0xB003}, {0xB014, 0xB013}, {0xB016, 0xB015}};

bool IsCoordTag(std::uint16_t t) {
    for (auto c : kCoords)
        if (t == c.value || t == c.ref) return true;
    return false;
}

std::string CoordToXmp(const ExifMetadataItem& v, const ExifMetadataItem* ref) {
    double deg = 0, min = 0, sec = 0;
    if (!v.GetDouble(&deg, 0)) return {};
    v.GetDouble(&min, 1);
    v.GetDouble(&sec, 2);
    double minutes = (deg - std::floor(deg)) * 60 + min + sec / 60;
    std::string r = ref ? ref->GetString() : std::string();
    char letter = r.empty() ? (v.GetTag() == 0xB002 || v.GetTag() == 0xB014 ? 'N' : 'E') : r[0];
    return sys::Format("%d,%.6f%c", static_cast<int>(std::floor(deg)), minutes, letter);
}

// "DDD,MM,SSk" or "DDD,MM.mmk" -> degrees, minutes, seconds and the letter.
bool ParseXmpCoord(const std::string& s, double* deg, double* min, double* sec, char* letter) {
    if (s.size() < 3) return false;
    *letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    if (std::string("NSEW").find(*letter) == std::string::npos) return false;
    std::string body = s.substr(0, s.size() - 1);
    double a = 0, b = 0, c = 0;
    int n = std::sscanf(body.c_str(), "%lf,%lf,%lf", &a, &b, &c);
    if (n < 2) return false;
    if (n == 2) {
        c = (b - std::floor(b)) * 60;
        b = std::floor(b);
    }
    *deg = a, *min = b, *sec = c;
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

std::vector<std::string> NumberValues(const ExifMetadataItem& item) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < item.GetCount(); ++i) {
        std::int64_t n, d;
        long long iv;
        if (item.GetRational(&n, &d, i)) out.push_back(std::to_string(n) + "/" + std::to_string(d));
        else if (item.GetInt(&iv, i)) out.push_back(std::to_string(iv));
        else {
            double dv;
            if (item.GetDouble(&dv, i)) out.push_back(Fmt(dv));
        }
    }
    return out;
}

void WriteExifRow(Xmp& x, const ExifMetadata& exif, const ExifMetadataItem& item, const ExifXmpRow& row) {
    const char* ns = row.primary.ns;
    const char* name = row.primary.name;
    std::uint16_t tag = item.GetTag();
    if (IsSubSecTag(tag) || tag == 0xB01D) return;  // folded into their dates
    for (auto c : kCoords) {
        if (tag == c.ref) return;
        if (tag == c.value) {
            std::string v = CoordToXmp(item, exif.FindItem(c.ref));
            if (!v.empty()) x.Set(ns, name, v);
            return;
        }
    }
    if (IsDateTag(tag)) {
        auto* sub = exif.FindItem(SubSecTagFor(tag));
        std::string v = ExifDateToXmp(item.GetString(), sub ? item.GetString().empty() ? "" : sub->GetString() : "");
        if (!v.empty()) x.Set(ns, name, v);
        return;
    }
    if (tag == 0xB007) {  // GPS time with the GPS date
        auto* date = exif.FindItem(0xB01D);
        double h, m, s;
        int y, mo, d;
        if (!date || !item.GetDouble(&h, 0) || !item.GetDouble(&m, 1) || !item.GetDouble(&s, 2)) return;
        if (std::sscanf(date->GetString().c_str(), "%4d:%2d:%2d", &y, &mo, &d) != 3) return;
        x.Set(ns, name, sys::Format("%04d-%02d-%02dT%02d:%02d:%02dZ", y, mo, d, int(h), int(m), int(s)));
        return;
    }
    if (tag == 0x9209) {  // Flash as its structure
        long long v;
        if (!item.GetInt(&v)) return;
        x.Delete(ns, name);
        x.Set(kNsEXIF, "exif:Flash/exif:Fired", (v & 1) ? "True" : "False");
        x.Set(kNsEXIF, "exif:Flash/exif:Return", std::to_string((v >> 1) & 3));
        x.Set(kNsEXIF, "exif:Flash/exif:Mode", std::to_string((v >> 3) & 3));
        x.Set(kNsEXIF, "exif:Flash/exif:Function", (v & 0x20) ? "True" : "False");
        x.Set(kNsEXIF, "exif:Flash/exif:RedEyeMode", (v & 0x40) ? "True" : "False");
        return;
    }
    std::vector<std::string> values;
    if (item.GetType() == TIFF_ASCII) {
        values.push_back(item.GetString());
    } else if (tag == 0x9286) {  // user comment: 8-byte character code, then the text
        std::string s = item.GetString();
        s = s.size() > 8 ? s.substr(8) : std::string();
        while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
        values.push_back(s);
    } else if (tag == 0x9000 || tag == 0xA000) {
        values.push_back(item.GetString());
    } else if (tag == 0xB000) {
        auto nums = NumberValues(item);
        std::string v;
        for (std::size_t i = 0; i < nums.size(); ++i) v += (i ? "." : "") + nums[i];
        values.push_back(v);
    } else {
        values = NumberValues(item);
        if (!row.primaryArray && values.size() > 1) {
            std::string joined;
            for (std::size_t i = 0; i < values.size(); ++i) joined += (i ? " " : "") + values[i];
            values.assign(1, joined);
        }
    }
    if (values.empty()) return;
    if (row.isLocalized) x.SetLocalized(ns, name, values[0]);
    else if (row.primaryArray) x.SetArray(ns, name, values, true);
    else {
        x.Delete(ns, name);
        x.Set(ns, name, values[0]);
    }
}

bool ReadRowValues(const Xmp& x, const XmpProperty& p, std::vector<std::string>* values) {
    if (p.Empty() || !p.name) return false;
    return x.GetValues(p.ns, p.name, values) && !values->empty();
}

void FillExifRow(const Xmp& x, const ExifXmpRow& row, ExifMetadata* exif) {
    std::uint16_t tag = row.tag;
    if (exif->FindItem(tag) || IsSubSecTag(tag)) return;
    std::vector<std::string> values;
    if (tag == 0x9209) {
        std::string v;
        uint32_t bits = 0;
        if (!x.Get(kNsEXIF, "exif:Flash", &v, &bits)) return;
        long long flash = 0;
        if (XMP_IS_PROP_STRUCT(bits)) {
            auto flag = [&](const char* f) {
                std::string s;
                return x.Get(kNsEXIF, f, &s) && sys::EqualsNoCase(s, "True");
            };
            auto num = [&](const char* f) {
                std::string s;
                return x.Get(kNsEXIF, f, &s) ? std::atoi(s.c_str()) : 0;
            };
            flash = (flag("exif:Flash/exif:Fired") ? 1 : 0) | ((num("exif:Flash/exif:Return") & 3) << 1) |
                    ((num("exif:Flash/exif:Mode") & 3) << 3) | (flag("exif:Flash/exif:Function") ? 0x20 : 0) |
                    (flag("exif:Flash/exif:RedEyeMode") ? 0x40 : 0);
        } else {
            flash = std::atoi(v.c_str());
        }
        auto* item = new ExifMetadataItem(tag, TIFF_SHORT);
        item->SetShort(static_cast<std::uint16_t>(flash));
        exif->Add(item);
        return;
    }
    if (!ReadRowValues(x, row.primary, &values) && !ReadRowValues(x, row.alternate, &values)) return;
    const std::string& v0 = values[0];
    if (IsCoordTag(tag)) {
        double d, m, s;
        char letter;
        if (!ParseXmpCoord(v0, &d, &m, &s, &letter)) return;
        for (auto c : kCoords) {
            if (tag == c.ref) {
                auto* item = new ExifMetadataItem(tag, TIFF_ASCII);
                item->SetAscii(std::string(1, letter));
                exif->Add(item);
            } else if (tag == c.value) {
                std::uint32_t r[6] = {static_cast<std::uint32_t>(d), 1, static_cast<std::uint32_t>(m), 1,
                                      static_cast<std::uint32_t>(std::llround(s * 10000)), 10000};
                auto* item = new ExifMetadataItem(tag, TIFF_RATIONAL);
                item->SetValues(TIFF_RATIONAL, 3, r);
                exif->Add(item);
            }
        }
        return;
    }
    if (IsDateTag(tag) || tag == 0xB007 || tag == 0xB01D) {
        sys::SYSTEMTIME st;
        bool zone;
        if (!ParseXmpDate(v0, &st, &zone)) return;
        auto* item = new ExifMetadataItem(tag, row.type);
        if (tag == 0xB007) {
            std::uint32_t r[6] = {st.wHour, 1, st.wMinute, 1, st.wSecond, 1};
            item->SetValues(TIFF_RATIONAL, 3, r);
        } else if (tag == 0xB01D) {
            item->SetAscii(sys::Format("%04d:%02d:%02d", st.wYear, st.wMonth, st.wDay));
        } else {
            item->SetAscii(sys::Format("%04d:%02d:%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                                       st.wMinute, st.wSecond));
        }
        exif->Add(item);
        return;
    }
    std::unique_ptr<ExifMetadataItem> item;
    if (tag == 0x9000 || tag == 0xA000) {
        item = std::make_unique<ExifMetadataItem>(tag, TIFF_UNDEFINED);
        item->SetValues(TIFF_UNDEFINED, static_cast<std::uint32_t>(v0.size()), v0.data());
    } else if (tag == 0x9286) {
        std::string bytes = std::string("ASCII\0\0\0", 8) + v0;
        item = std::make_unique<ExifMetadataItem>(tag, TIFF_UNDEFINED);
        item->SetValues(TIFF_UNDEFINED, static_cast<std::uint32_t>(bytes.size()), bytes.data());
    } else if (row.type == TIFF_UNDEFINED) {
        std::string bytes;
        for (const auto& v : values) bytes += static_cast<char>(std::atoi(v.c_str()));
        item = std::make_unique<ExifMetadataItem>(tag, TIFF_UNDEFINED);
        item->SetValues(TIFF_UNDEFINED, static_cast<std::uint32_t>(bytes.size()), bytes.data());
    } else if (row.type == TIFF_ASCII) {
        item = std::make_unique<ExifMetadataItem>(tag, TIFF_ASCII);
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i) joined += (i ? "; " : "") + values[i];
        item->SetAscii(joined);
    } else {
        item = std::make_unique<ExifMetadataItem>(tag, row.type);
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i) joined += (i ? " " : "") + values[i];
        if (tag == 0xB000) std::replace(joined.begin(), joined.end(), '.', ' ');
        if (!item->SetFromText(joined)) return;
    }
    exif->Add(item.release());
}

// ---- IPTC <-> XMP ----------------------------------------------------------

// The date dataset and the time dataset that share one XMP date property.
struct DatePair {
    std::uint32_t date, time;
};
constexpr DatePair kIptcDates[] = {{IptcKey(2, 55), IptcKey(2, 60)}, {IptcKey(2, 62), IptcKey(2, 63)}};

std::string ContactPath(const IptcXmpRow& row, const ContactInfoXmpRow& c) {
    return std::string(c.structName) + "/" + row.prop.name;
}

void WriteIptcRow(Xmp& x, const IptcMetadata& iptc, const IptcMetadataItem& item, const IptcXmpRow& row) {
    const auto& values = item.GetValues();
    if (values.empty()) return;
    for (auto p : kIptcDates) {
        if (item.GetKey() == p.time) return;  // written with its date
        if (item.GetKey() == p.date) {
            int y, mo, d;
            if (!item.GetDate(&y, &mo, &d)) return;
            std::string v = sys::Format("%04d-%02d-%02d", y, mo, d);
            int h, mi, s, ms, zone;
            auto* t = iptc.FindItem(p.time);
            if (t && t->GetTime(&h, &mi, &s, &ms, &zone)) {
                int z = zone < 0 ? -zone : zone;
                v += sys::Format("T%02d:%02d:%02d%c%02d:%02d", h, mi, s, zone < 0 ? '-' : '+', z / 60, z % 60);
            }
            x.Delete(row.prop.ns, row.prop.name);
            x.Set(row.prop.ns, row.prop.name, v);
            return;
        }
    }
    if (row.contact) {
        const ContactInfoXmpRow* c = FindContactInfoXmpRow(row.key);
        if (!c) return;
        x.Set(row.prop.ns, ContactPath(row, *c).c_str(), values[0]);
        return;
    }
    if (row.isArray) x.SetArray(row.prop.ns, row.prop.name, values, row.key == IptcKey(2, 80));
    else if (row.isLocalized) x.SetLocalized(row.prop.ns, row.prop.name, values[0]);
    else {
        x.Delete(row.prop.ns, row.prop.name);
        x.Set(row.prop.ns, row.prop.name, values[0]);
    }
}

void FillIptcRow(const Xmp& x, const IptcXmpRow& row, IptcMetadata* iptc) {
    if (iptc->FindItem(row.key)) return;
    std::vector<std::string> values;
    if (row.contact) {
        const ContactInfoXmpRow* c = FindContactInfoXmpRow(row.key);
        std::string v;
        if (!c || !x.Get(row.prop.ns, ContactPath(row, *c).c_str(), &v)) return;
        values.push_back(v);
    } else if (!x.GetValues(row.prop.ns, row.prop.name, &values) || values.empty()) {
        return;
    }
    for (auto p : kIptcDates) {
        if (row.key != p.date && row.key != p.time) continue;
        sys::SYSTEMTIME st;
        bool zone = false;
        if (!ParseXmpDate(values[0], &st, &zone)) return;
        auto item = std::make_unique<IptcMetadataItem>(row.key);
        if (row.key == p.date) item->SetDate(st.wYear, st.wMonth, st.wDay);
        else {
            if (values[0].find_first_of("Tt") == std::string::npos) return;
            int zoneMinutes = 0;
            auto tpos = values[0].find_first_of("Tt");
            auto zpos = values[0].find_first_of("+-", tpos);
            if (zpos != std::string::npos) {
                int zh = 0, zm = 0;
                std::sscanf(values[0].c_str() + zpos + 1, "%2d:%2d", &zh, &zm);
                zoneMinutes = (values[0][zpos] == '-' ? -1 : 1) * (zh * 60 + zm);
            }
            item->SetTime(st.wHour, st.wMinute, st.wSecond, zoneMinutes);
        }
        iptc->Add(item.release());
        return;
    }
    auto item = std::make_unique<IptcMetadataItem>(row.key);
    if (row.kind == kIptcKindDate) {
        sys::SYSTEMTIME st;
        bool zone;
        if (!ParseXmpDate(values[0], &st, &zone)) return;
        item->SetDate(st.wYear, st.wMonth, st.wDay);
    } else {
        item->SetTextList(values);
    }
    iptc->Add(item.release());
}

}  // namespace

// ---- public ------------------------------------------------------------------

bool ParseXmpDate(std::string_view text, sys::SYSTEMTIME* out, bool* hasZone) {
    std::string s(text);
    s.erase(0, s.find_first_not_of(" \t"));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    auto digit = [&](std::size_t i) { return i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); };
    std::size_t pos = 0;
    auto number = [&](int maxDigits, int* v) {
        if (!digit(pos)) return false;
        int n = 0, k = 0;
        while (digit(pos) && k < maxDigits) n = n * 10 + (s[pos++] - '0'), ++k;
        *v = n;
        return true;
    };
    int y = 0, mo = 1, d = 1, h = 0, mi = 0, se = 0, ms = 0;
    if (!number(4, &y)) return false;
    if (pos < s.size() && s[pos] == '-') {
        ++pos;
        if (!number(2, &mo)) return false;
        if (pos < s.size() && s[pos] == '-') {
            ++pos;
            if (!number(2, &d)) return false;
        }
    }
    bool zone = false;
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == 't')) {
        ++pos;
        if (pos < s.size() && digit(pos)) {
            if (!number(2, &h) || pos >= s.size() || s[pos] != ':') return false;
            ++pos;
            if (!number(2, &mi)) return false;
            if (pos < s.size() && s[pos] == ':') {
                ++pos;
                if (!number(2, &se)) return false;
                if (pos < s.size() && s[pos] == '.') {
                    ++pos;
                    int frac = 0, digits = 0;
                    while (digit(pos)) {
                        if (digits < 3) frac = frac * 10 + (s[pos] - '0'), ++digits;
                        ++pos;
                    }
                    while (digits < 3 && digits > 0) frac *= 10, ++digits;
                    ms = frac;
                }
            }
            if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z' || s[pos] == '+' || s[pos] == '-')) zone = true;
        }
    } else if (pos != s.size()) {
        return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59) return false;
    *out = sys::SYSTEMTIME{};
    out->wYear = static_cast<sys::WORD>(y);
    out->wMonth = static_cast<sys::WORD>(mo);
    out->wDay = static_cast<sys::WORD>(d);
    out->wHour = static_cast<sys::WORD>(h);
    out->wMinute = static_cast<sys::WORD>(mi);
    out->wSecond = static_cast<sys::WORD>(se);
    out->wMilliseconds = static_cast<sys::WORD>(ms);
    if (hasZone) *hasZone = zone;
    return true;
}

bool ReadQelXmpProperties(std::string_view packet, QelMetadata* table, std::uint32_t key) {
    if (!table) return false;
    Xmp x;
    if (!x.Parse(packet)) return false;
    ReadOwn(x, table, key);
    return true;
}

bool WriteQelXmpProperties(const QelMetadata& table, std::string* packet) {
    Xmp x;
    if (!x.Parse(*packet)) return false;
    WriteOwn(x, table);
    *packet = x.Serialize();
    return !packet->empty();
}

bool ReadFaceRegionsXmp(std::string_view packet, CRegions* regions) {
    if (!regions) return false;
    Xmp x;
    if (packet.empty() || !x.Parse(packet)) return false;
    return ReadRegions(x, regions);
}

std::string WriteFaceRegionsXmp(const CRegions& regions) {
    Xmp x;
    WriteRegions(x, regions);
    return x.Serialize();
}

bool SyncTablesToXmp(const ExifMetadata* exif, const IptcMetadata* iptc, const QelMetadata* own, bool allExifRows,
                     std::string* packet) {
    Xmp x;
    if (!x.Parse(*packet)) return false;
    if (exif) {
        for (int i = 0; i < exif->GetCount(); ++i) {
            const ExifMetadataItem* item = exif->GetItem(i);
            const ExifXmpRow* row = FindExifXmpRow(item->GetTag());
            if (!row || !item->HasValues() || (!allExifRows && row->flag)) continue;
            WriteExifRow(x, *exif, *item, *row);
        }
    }
    if (iptc) {
        for (int i = 0; i < iptc->GetCount(); ++i) {
            const IptcMetadataItem* item = iptc->GetItem(i);
            if (const IptcXmpRow* row = FindIptcXmpRow(item->GetKey())) WriteIptcRow(x, *iptc, *item, *row);
        }
    }
    if (own) WriteOwn(x, *own);
    *packet = x.Serialize();
    return !packet->empty();
}

bool FillTablesFromXmp(std::string_view packet, ExifMetadata* exif, IptcMetadata* iptc, bool includeOwnRecord) {
    Xmp x;
    if (!x.Parse(packet)) return false;
    SortXmpMappingTables();
    if (exif)
        for (int i = 0; i < kExifXmpRows; ++i) FillExifRow(x, ExifXmpTable()[i], exif);
    if (iptc)
        for (int i = 0; i < kIptcXmpRows; ++i) {
            const IptcXmpRow& row = IptcXmpTable()[i];
            if (!row.iim && !includeOwnRecord) continue;
            FillIptcRow(x, row, iptc);
        }
    return true;
}

bool MergeXmpPackets(std::string_view base, std::string_view update, std::string* out) {
    Xmp b, u;
    if (!b.Parse(base) || !u.Parse(update)) return false;
    // Collect the top-level properties of the update, replace them in base.
    struct Node {
        std::string ns, path, value;
        uint32_t options;
    };
    std::vector<Node> nodes;
    XmpIteratorPtr it = xmp_iterator_new(u.get(), nullptr, nullptr, XMP_ITER_PROPERTIES);
    if (it) {
        XStr ns, path, value;
        uint32_t options = 0;
        while (xmp_iterator_next(it, ns.s, path.s, value.s, &options)) {
            if (xmp_string_len(path.s) == 0) continue;  // schema node
            nodes.push_back({ns.str(), path.str(), value.str(), options});
        }
        xmp_iterator_free(it);
    }
    for (const auto& n : nodes)
        if (n.path.find_first_of("/[") == std::string::npos) b.Delete(n.ns.c_str(), n.path.c_str());
    std::vector<std::string> altTexts;  // alternative-text arrays: items go in by language
    std::map<std::string, uint32_t> arrays;  // array path -> its form
    auto underAltText = [&](const std::string& path) {
        for (const auto& a : altTexts)
            if (path.size() > a.size() && path.compare(0, a.size(), a) == 0 && path[a.size()] == '[') return &a;
        return static_cast<const std::string*>(nullptr);
    };
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (n.options & XMP_PROP_IS_QUALIFIER) continue;  // only language qualifiers are carried, below
        if (const std::string* alt = underAltText(n.path)) {
            std::string lang = "x-default";
            if (i + 1 < nodes.size() && nodes[i + 1].path == n.path + "/?xml:lang") lang = nodes[i + 1].value;
            xmp_set_localized_text(b.get(), n.ns.c_str(), alt->c_str(), "", lang.c_str(), n.value.c_str(), 0);
            continue;
        }
        if (XMP_IS_ARRAY_ALTTEXT(n.options)) altTexts.push_back(n.path);
        if (XMP_IS_PROP_ARRAY(n.options)) {
            arrays[n.path] = n.options & XMP_PROP_ARRAY_FORM_MASK;
            continue;  // made by its first item
        }
        // An array item: appended to its array (structures without a value).
        if (!n.path.empty() && n.path.back() == ']') {
            std::string parent = n.path.substr(0, n.path.rfind('['));
            auto a = arrays.find(parent);
            uint32_t form = a != arrays.end() ? a->second : uint32_t(XMP_PROP_VALUE_IS_ARRAY);
            bool isStruct = XMP_IS_PROP_STRUCT(n.options);
            xmp_append_array_item(b.get(), n.ns.c_str(), parent.c_str(), form, isStruct ? nullptr : n.value.c_str(),
                                  isStruct ? uint32_t(XMP_PROP_VALUE_IS_STRUCT) : 0u);
            continue;
        }
        if (XMP_IS_PROP_STRUCT(n.options)) continue;  // made by its fields
        xmp_set_property(b.get(), n.ns.c_str(), n.path.c_str(), n.value.c_str(), n.options & XMP_PROP_VALUE_IS_URI);
    }
    *out = b.Serialize();
    return true;
}

bool IsXmpEmpty(std::string_view packet) {
    Xmp x;
    if (!x.Parse(packet)) return false;
    XmpIteratorPtr it = xmp_iterator_new(x.get(), nullptr, nullptr, XMP_ITER_PROPERTIES);
    if (!it) return true;
    XStr ns, path, value;
    uint32_t options = 0;
    bool empty = true;
    while (xmp_iterator_next(it, ns.s, path.s, value.s, &options))
        if (xmp_string_len(path.s) != 0) {
            empty = false;
            break;
        }
    xmp_iterator_free(it);
    return empty;
}

bool RemoveExifMirrorsFromXmp(std::string_view packet, const std::vector<std::uint16_t>& tags, std::string* out) {
    Xmp x;
    if (!x.Parse(packet)) return false;
    for (std::uint16_t tag : tags) {
        const ExifXmpRow* row = FindExifXmpRow(tag);
        if (!row) continue;
        if (row->primary.ns && row->primary.name) x.Delete(row->primary.ns, row->primary.name);
        if (row->alternate.ns && row->alternate.name) x.Delete(row->alternate.ns, row->alternate.name);
    }
    *out = x.Serialize();
    return true;
}
