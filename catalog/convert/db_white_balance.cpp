// The develop settings of catalogs of Vrel 1.x: the white balance of the
// old develop processing mapped to the current one, and the geometry and
// curve entries set to fixed values.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "catalog/convert/db_converters.h"
#include "catalog/tables/db_asset_table.h"
#include "platform/xbase/data4.h"

namespace cat {

namespace {

constexpr const char* kParametersEnd = "</parameters>";

// Old temperature and tint to new temperature and tint: rows by old
// temperature, columns by old tint, row after row.
struct WhiteBalanceCell {
    int oldTemperature, oldTint, temperature, tint;
};
constexpr int kRows = 9, kColumns = 7;
constexpr int kRowTemperatures[kRows] = {1500, 1920, 2500, 3000, 3500, 4000, 5000, 10000, 50000};
constexpr int kColumnTints[kColumns] = {-150, -100, -50, 0, 50, 100, 150};
constexpr int kNew[kRows][kColumns][2] = {
    {{3980, -72}, {4130, -9}, {4500, -3}, {4800, 10}, {5000, 10}, {6000, 28}, {8700, 61}},
    {{4000, -79}, {4370, -56}, {4810, -6}, {5000, 0}, {5210, 12}, {5340, 53}, {5500, 119}},
    {{5440, -70}, {5500, -28}, {5520, -16}, {5500, 7}, {5500, 21}, {6900, 46}, {7390, 122}},
    {{5920, -74}, {6750, -54}, {7000, 9}, {7100, 10}, {7490, 43}, {7560, 54}, {7600, 132}},
    {{6500, -80}, {6600, -28}, {6750, -10}, {6800, 0}, {6900, 30}, {7060, 56}, {13500, 122}},
    {{7060, -104}, {7060, -23}, {7920, 14}, {9050, 27}, {9050, 38}, {9150, 86}, {10000, 125}},
    {{6460, -122}, {7220, -93}, {7310, -7}, {7400, 15}, {7600, 56}, {8500, 80}, {9000, 130}},
    {{9100, -84}, {11950, -41}, {12500, -19}, {13500, 28}, {18000, 70}, {18000, 101}, {18000, 140}},
    {{49923, 0}, {50000, -5}, {50000, 16}, {50000, 50}, {50000, 83}, {50000, 101}, {50000, 150}},
};

WhiteBalanceCell Cell(int index) {
    const int r = index / kColumns, c = index % kColumns;
    return {kRowTemperatures[r], kColumnTints[c], kNew[r][c][0], kNew[r][c][1]};
}

int RowOf(int t) {
    if (t < kRowTemperatures[0]) return 0;
    for (int r = 0; r + 1 < kRows; ++r) {
        const int lo = kRowTemperatures[r], hi = kRowTemperatures[r + 1];
        if (t >= lo && t < hi) return t - lo < hi - t ? r : r + 1;  // a tie goes up
    }
    return kRows - 1;
}

int ColumnOf(int n) {
    if (n < kColumnTints[1]) return 0;
    for (int c = 1; c + 1 < kColumns; ++c)
        if (n >= kColumnTints[c] && n < kColumnTints[c + 1]) return c;
    return kColumns - 1;
}

}  // namespace

// ---------------------------------------------------------------- the parameters document

int DevelopParamsText::GetInt(const std::string& id) const {
    const std::string open = "<int id=\"" + id + "\">";
    const std::size_t at = text_.find(open);
    if (at == std::string::npos) return 0;
    return std::atoi(text_.c_str() + at + open.size());
}

void DevelopParamsText::set(const char* element, const std::string& id, const std::string& value) {
    if (text_.size() < 2) return;
    const std::size_t end = text_.find(kParametersEnd);
    if (end == std::string::npos) return;
    const std::string open = std::string("<") + element + " id=\"" + id + "\">";
    const std::string close = std::string("</") + element + ">";
    const std::size_t at = text_.find(open);
    if (at != std::string::npos) {
        const std::size_t closeAt = text_.find(close, at + open.size());
        if (closeAt != std::string::npos) {
            text_.replace(at, closeAt - at, open + value);
            return;
        }
    }
    text_.insert(end, "\t\t" + open + value + close + "\n");
}

void DevelopParamsText::SetInt(const std::string& id, int value) { set("int", id, std::to_string(value)); }

void DevelopParamsText::SetFloat(const std::string& id, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", value);
    set("float", id, buf);
}

// ---------------------------------------------------------------- the remapping

void CDBVrel1XConverter::RemapWhiteBalance(const std::string& in, std::string& out) {
    DevelopParamsText doc(in);
    if (doc.GetInt("UseMultipliersForAsShotWhiteBalance") == 0) {
        const int t = doc.GetInt("WBTemperature"), n = doc.GetInt("WBTint");
        const int index = RowOf(t) * kColumns + ColumnOf(n);
        const WhiteBalanceCell e = Cell(index);
        int temperature = e.temperature, tint = e.tint;
        // The last cell has none after it: its own values stand.
        if (n != e.oldTint && index + 1 < kRows * kColumns) {
            const WhiteBalanceCell f = Cell(index + 1);
            const double x = std::abs(n - e.oldTint) / static_cast<double>(std::abs(e.oldTint - f.oldTint));
            temperature = static_cast<int>(e.temperature + std::abs(e.temperature - f.temperature) * x);
            tint = static_cast<int>(e.tint + std::abs(e.tint - f.tint) * x);
        }
        doc.SetInt("ApplyWB", 1);
        doc.SetInt("WBTemperature", temperature);
        doc.SetInt("WBTint", tint);
        doc.SetInt("UseMultipliersForAsShotWhiteBalance", 0);
    }
    static const std::pair<const char*, double> kPoints[] = {
        {"Point0_X", 0},   {"Point0_Y", 0}, {"Point1_X", 0},   {"Point1_Y", 0.5}, {"Point2_X", 0}, {"Point2_Y", 1},
        {"Point3_X", 0.5}, {"Point3_Y", 1}, {"Point4_X", 1},   {"Point4_Y", 1},   {"Point5_X", 1}, {"Point5_Y", 0.5},
        {"Point6_X", 1},   {"Point6_Y", 0}, {"Point7_X", 0.5}, {"Point7_Y", 0}};
    for (const auto& [id, v] : kPoints) doc.SetFloat(id, v);
    for (const char* id : {"Straighten", "Rotation", "IsCropAreaDefined", "CroppedRotatedWidth", "CroppedRotatedHeight"})
        doc.SetInt(id, 0);
    out = doc.Text();
}

int CDBVrel1XConverter::ConvertDevelopSettings(CDBAssetTable& assets) {
    // The ids first: rewriting a row moves the table.
    std::vector<std::int64_t> ids;
    std::vector<bool> live;
    int rc = assets.Select("ID_TAG");
    if (rc != DB_OK) return rc;
    xbase::Data4* data = assets.GetData4();
    int kit = data->top();
    for (; kit == 0 && !data->eof(); kit = data->skip(1)) {
        ids.push_back(assets.GetIDField("ASSET_ID"));
        live.push_back(!data->deleted());
    }
    if (kit != 0 && kit != xbase::r4eof) return assets.MapKitResult(kit);
    constexpr std::uint64_t kRpp = 1ull << 34;
    for (std::size_t i = 0; i < ids.size() && rc == DB_OK; ++i) {
        if (live[i]) {
            CDBAssetRec rec;
            rc = assets.GetAssetInfo(ids[i], kRpp, rec);
            if (rc == DB_OK && !rec.RPP.empty()) {
                std::string text;
                RemapWhiteBalance(rec.RPP, text);
                if (text != rec.RPP) {
                    rec.RPP = text;
                    rec.FieldMask = kRpp;
                    rc = assets.UpdateRecord(rec, false);
                }
            }
        }
        AdvanceProgress(1);
    }
    return rc;
}

}  // namespace cat
