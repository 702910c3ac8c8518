#include "metadata/model/lens_tables.h"

#include "metadata/model/exiv2_bridge.h"
#include "platform/system/text.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <regex>
#include <shared_mutex>
#include <vector>

namespace {

struct Table {
    const char* maker;
    std::vector<LensNameEntry> rows;
};

// Fixed rows: the first rows of each table, the known runs and the whole
// Samsung list. exiv2 fills in the rest.
const LensNameEntry kCanonSeed[] = {
    {1, "Canon EF 50mm f/1.8"},
    {4, "Canon EF 35-105mm f/3.5-4.5"},
    {4, "Sigma UC Zoom 35-135mm f/4-5.6"},
    {137, "Canon EF 85mm f/1.2L"},
    {36912, "Canon EF-S 18-135mm f/3.5-5.6 IS USM"},
    {65535, "n/a"},
};
const LensNameEntry kNikonSeed[] = {
    {0x0000000000000001ull, "Manual Lens No CPU"},
    {0x000000000000E112ull, "TC - 17E II"},
    {0x32546A6A24243502ull, "AF Micro - Nikkor 105mm f / 2.8D"},
    {0x32546A6A24243502ull, "Sigma Macro 105mm F2.8 EX DG"},
    {0xFF402D802C404B06ull, "Sigma 18 - 200mm F3.5 - 6.3 DC "},
};
const LensNameEntry kPentaxSeed[] = {
    {0x0000, "M-42 or No Lens"},
    {0x0100, "K-M Lens"},
    {0x0200, "A Series Lens"},
    {0x0300, "SIGMA"},
    {0x03FF, "Sigma 18-200mm F3.5-6.3 DC"},
    {0x1605, "05 Toy Lens Telephoto 18mm F8"},
};
const LensNameEntry kSamsungSeed[] = {
    {0, "Built - in or Manual Lens"},
    {1, "Samsung NX 30mm F2 Pancake"},
    {2, "Samsung NX 18 - 55mm F3.5 - 5.6 OIS"},
    {3, "Samsung NX 50 - 200mm F4 - 5.6 ED OIS"},
    {4, "Samsung NX 20 - 50mm F3.5 - 5.6 ED"},
    {5, "Samsung NX 20mm F2.8 Pancake"},
    {6, "Samsung NX 18 - 200mm F3.5 - 6.3 ED OIS"},
    {7, "Samsung NX 60mm F2.8 Macro ED OIS SSA"},
    {8, "Samsung NX 16mm F2.4 Pancake"},
    {9, "Samsung NX 85mm F1.4 ED SSA"},
    {10, "Samsung NX 45mm F1.8"},
    {11, "Samsung NX 45mm F1.8 2D / 3D"},
    {12, "Samsung NX 12 - 24mm F4 - 5.6 ED"},
    {13, "Samsung NX 16 - 50mm F2 - 2.8 S ED OIS"},
    {14, "Samsung NX 10mm F3.5 Fisheye"},
    {15, "Samsung NX 16 - 50mm F3.5 - 5.6 Power Zoom ED OIS"},
    {20, "Samsung NX 50 - 150mm F2.8 S ED OIS"},
    {21, "Samsung NX 300mm F2.8 ED OIS"},
};
const LensNameEntry kSonySeed[] = {
    {0, "Minolta AF 28 - 85mm F3.5 - 4.5 New"},
    {6553, "E - Mount, T - Mount, no lens"},
    {6553, "Sony E 16mm F2.8"},
    {6553, "Sony E 18 - 55mm F3.5 - 5.6 OSS"},
    {65535, "E - Mount, T - Mount, no lens"},
    {65535, "Sony E 16mm F2.8"},
    {65535, "Sony E 18 - 55mm F3.5 - 5.6 OSS"},
};

struct Range {
    std::uint32_t first, last;
};

// The id ranges exiv2's tables cover.
const Range kCanonRanges[] = {{0, 1279}, {4096, 4351}, {36864, 37119}, {61182, 61599}, {65535, 65535}};
const Range kPentaxRanges[] = {{0x0000, 0x1FFF}};
const Range kSonyRanges[] = {{0, 511}, {25500, 26799}, {45600, 45999}, {65280, 65535}};

bool Unknown(const std::string& s, std::uint32_t id) {
    return s.empty() || s[0] == '(' || s.rfind("Unknown", 0) == 0 || s == std::to_string(id);
}

// exiv2 joins candidates with " | "; a few lens names carry "| Art" etc.
std::vector<std::string> SplitCandidates(const std::string& s) {
    static const std::regex kSuffix("^(Art|C|S|Contemporary|Sports)( [0-9]+)?$");
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        auto bar = s.find(" | ", pos);
        std::string chunk = s.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
        if (!out.empty() && std::regex_match(chunk, kSuffix)) out.back() += " | " + chunk;
        else if (!chunk.empty()) out.push_back(chunk);
        if (bar == std::string::npos) break;
        pos = bar + 3;
    }
    return out;
}

void AddRows(std::vector<LensNameEntry>& rows, std::uint64_t id, const std::vector<std::string>& names) {
    for (const auto& n : names) {
        bool have = std::any_of(rows.begin(), rows.end(), [&](const auto& r) { return r.id == id && r.name == n; });
        if (!have) rows.push_back({id, n});
    }
}

// Canon ids shared by several lenses print as the bare number; exiv2 names
// one of them when told the focal length, so asking over the usual focal
// lengths collects the candidates.
std::vector<std::string> CanonCandidates(std::uint32_t id) {
    static const int kFocal[] = {8,  10, 11, 12, 14, 15, 16,  17,  18,  20,  21,  22,  24,  28,  30,  35,
                                 40, 45, 50, 55, 60, 65, 70,  75,  80,  85,  90,  100, 105, 120, 135, 150,
                                 180, 200, 210, 250, 270, 300, 400, 500, 600, 800};
    std::vector<std::string> names;
    Exiv2::ExifData md;
    md["Exif.CanonCs.LensType"] = static_cast<std::uint16_t>(id);
    for (int f : kFocal) {
        md["Exif.CanonCs.Lens"] = std::to_string(f) + " " + std::to_string(f) + " 1";
        auto it = md.findKey(Exiv2::ExifKey("Exif.CanonCs.LensType"));
        std::string name = it->print(&md);
        if (name != std::to_string(id) && !Unknown(name, id) &&
            std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

using CandidateFinder = std::vector<std::string> (*)(std::uint32_t);

void FillFromExiv2(std::vector<LensNameEntry>& rows, const char* key, Exiv2::TypeId type, const Range* ranges,
                   std::size_t nRanges, bool spaced, CandidateFinder ambiguous = nullptr) {
    try {
        mdmodel::InitExiv2();
        Exiv2::ExifKey k(key);
        auto value = Exiv2::Value::create(type);
        for (std::size_t r = 0; r < nRanges; ++r) {
            for (std::uint32_t id = ranges[r].first; id <= ranges[r].last; ++id) {
                if (type == Exiv2::unsignedByte) {
                    Exiv2::byte b[2] = {Exiv2::byte(id >> 8), Exiv2::byte(id & 0xFF)};
                    value->read(b, 2, Exiv2::bigEndian);
                } else {
                    value->read(std::to_string(id));
                }
                Exiv2::Exifdatum datum(k, value.get());
                std::string text = datum.print();
                if (ambiguous && text == std::to_string(id)) {
                    AddRows(rows, id, ambiguous(id));
                    continue;
                }
                if (Unknown(text, id)) continue;
                auto names = SplitCandidates(text);
                if (spaced)
                    for (auto& n : names) n = SpaceSeparators(n);
                AddRows(rows, id, names);
            }
        }
    } catch (const std::exception& e) {
        mdmodel::LogFailure("lens table", e.what());
    }
}

struct Tables {
    Table canon{"CANON", {}}, nikon{"NIKON", {}}, pentax{"PENTAX", {}}, samsung{"SAMSUNG", {}}, sony{"SONY", {}};
    std::shared_mutex mutex;  // guards the Nikon table, which learns lenses

    Tables() {
        canon.rows.assign(std::begin(kCanonSeed), std::end(kCanonSeed));
        nikon.rows.assign(std::begin(kNikonSeed), std::end(kNikonSeed));
        pentax.rows.assign(std::begin(kPentaxSeed), std::end(kPentaxSeed));
        samsung.rows.assign(std::begin(kSamsungSeed), std::end(kSamsungSeed));
        sony.rows.assign(std::begin(kSonySeed), std::end(kSonySeed));
        FillFromExiv2(canon.rows, "Exif.CanonCs.LensType", Exiv2::unsignedShort, kCanonRanges, std::size(kCanonRanges), false,
                      CanonCandidates);
        FillFromExiv2(pentax.rows, "Exif.Pentax.LensType", Exiv2::unsignedByte, kPentaxRanges, std::size(kPentaxRanges), false);
        // Samsung's list is complete above.
        FillFromExiv2(sony.rows, "Exif.Sony2.LensID", Exiv2::unsignedLong, kSonyRanges, std::size(kSonyRanges), true);
        for (Table* t : {&canon, &nikon, &pentax, &samsung, &sony})
            std::stable_sort(t->rows.begin(), t->rows.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    }

    Table* Find(std::string_view maker) {
        for (Table* t : {&canon, &nikon, &pentax, &samsung, &sony})
            if (sys::EqualsNoCase(maker, t->maker)) return t;
        return nullptr;
    }
};

Tables& GetTables() {
    static Tables tables;
    return tables;
}

int FindIn(const std::vector<LensNameEntry>& rows, std::uint64_t id) {
    auto it = std::lower_bound(rows.begin(), rows.end(), id, [](const auto& r, std::uint64_t k) { return r.id < k; });
    if (it == rows.end() || it->id != id) return -1;
    return static_cast<int>(it - rows.begin());
}

int CountFrom(const std::vector<LensNameEntry>& rows, int index) {
    if (index < 0 || index >= static_cast<int>(rows.size())) return 0;
    int n = 1;
    while (index + n < static_cast<int>(rows.size()) && rows[index + n].id == rows[index].id) ++n;
    return n;
}

}  // namespace

std::string SpaceSeparators(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        bool between = i > 0 && i + 1 < name.size() && name[i - 1] != ' ' && name[i + 1] != ' ';
        if ((c == '-' || c == '/') && between) {
            out += ' ';
            out += c;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

int FindLensIndex(std::string_view maker, std::uint16_t id) {
    if (sys::EqualsNoCase(maker, "NIKON")) return -1;
    Table* t = GetTables().Find(maker);
    return t ? FindIn(t->rows, id) : -1;
}

int FindNikonLensIndex(std::uint64_t key) {
    Tables& tables = GetTables();
    std::shared_lock lock(tables.mutex);
    return FindIn(tables.nikon.rows, key);
}

int CountLensAlternatives(std::string_view maker, int index) {
    Tables& tables = GetTables();
    Table* t = tables.Find(maker);
    if (!t) return 0;
    std::shared_lock lock(tables.mutex);
    return CountFrom(t->rows, index);
}

std::string GetLensName(std::string_view maker, int index) {
    Tables& tables = GetTables();
    Table* t = tables.Find(maker);
    if (!t) return {};
    std::shared_lock lock(tables.mutex);
    return index >= 0 && index < static_cast<int>(t->rows.size()) ? t->rows[index].name : std::string();
}

int GetLensTableSize(std::string_view maker) {
    Tables& tables = GetTables();
    Table* t = tables.Find(maker);
    if (!t) return 0;
    std::shared_lock lock(tables.mutex);
    return static_cast<int>(t->rows.size());
}

std::string MakeLensToken(std::string_view maker, std::uint16_t id) {
    return sys::UpperCase(maker) + "_" + std::to_string(id);
}

std::string MakeNikonLensToken(std::uint64_t key) {
    return sys::Format("NIKON_%lX-%lX", static_cast<unsigned long>(key >> 32), static_cast<unsigned long>(key & 0xFFFFFFFFu));
}

std::string ResolveLensToken(std::string_view text, int withAlternatives) {
    auto us = text.find('_');
    if (us == std::string_view::npos) return std::string(text);
    std::string_view maker = text.substr(0, us);
    Tables& tables = GetTables();
    Table* t = tables.Find(maker);
    if (!t || t == &tables.nikon) return std::string(text);
    // Decimal as atoi reads it: blanks and a sign, digits up to the first
    // other character, nothing gives 0; then the low 16 bits.
    std::string rest(text.substr(us + 1));
    long long v = std::atoll(rest.c_str());
    std::uint16_t id = static_cast<std::uint16_t>(static_cast<unsigned long long>(v) & 0xFFFF);
    int index = FindIn(t->rows, id);
    if (index < 0) return std::string(text);
    std::string name = t->rows[index].name;
    if (withAlternatives && CountFrom(t->rows, index) > 1) name += " or Other Lens";
    return name;
}

std::string ResolveNikonLensToken(std::string_view text, int withAlternatives) {
    auto us = text.find('_');
    if (us == std::string_view::npos || !sys::EqualsNoCase(text.substr(0, us), "NIKON")) return std::string(text);
    std::string rest(text.substr(us + 1));
    auto dash = rest.find('-');
    if (dash == std::string::npos) return std::string(text);
    auto hex32 = [](const std::string& s) {
        unsigned long long v = std::strtoull(s.c_str(), nullptr, 16);
        return v > 0xFFFFFFFFull ? 0xFFFFFFFFull : v;
    };
    std::uint64_t key = (hex32(rest.substr(0, dash)) << 32) | hex32(rest.substr(dash + 1));
    Tables& tables = GetTables();
    std::shared_lock lock(tables.mutex);
    int index = FindIn(tables.nikon.rows, key);
    if (index < 0) return std::string(text);
    std::string name = tables.nikon.rows[index].name;
    if (withAlternatives && CountFrom(tables.nikon.rows, index) > 1) name += " or Other Lens";
    return name;
}

std::string LookupMakerLensCandidates(std::string_view text, int flag) {
    std::string first = LookupMakerLensName(text, 0);
    if (first == text) return first;
    auto us = text.find('_');
    std::string maker(text.substr(0, us));
    int index;
    if (sys::EqualsNoCase(maker, "NIKON")) {
        std::string rest(text.substr(us + 1));
        auto dash = rest.find('-');
        std::uint64_t key = (std::strtoull(rest.substr(0, dash).c_str(), nullptr, 16) << 32) |
                            std::strtoull(rest.substr(dash + 1).c_str(), nullptr, 16);
        index = FindNikonLensIndex(key);
    } else {
        index = FindLensIndex(maker, static_cast<std::uint16_t>(std::atoll(std::string(text.substr(us + 1)).c_str())));
    }
    int n = CountLensAlternatives(maker, index);
    if (n <= 1) return flag && n > 1 ? first + " or Other Lens" : first;
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " | " : "") + GetLensName(maker, index + i);
    return out;
}

void LearnNikonLens(std::uint64_t key, std::string_view name) {
    if (name.empty()) return;
    Tables& tables = GetTables();
    std::unique_lock lock(tables.mutex);
    if (FindIn(tables.nikon.rows, key) >= 0) return;
    auto& rows = tables.nikon.rows;
    auto it = std::upper_bound(rows.begin(), rows.end(), key, [](std::uint64_t k, const auto& r) { return k < r.id; });
    rows.insert(it, LensNameEntry{key, SpaceSeparators(name)});
}
