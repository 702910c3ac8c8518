// Display names of the adjustment types: the string table by the type's
// string id, through an installed lookup or the built-in English names.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "common/pimage/layers/adjustment_settings.h"
#include "common/pimage/layers/adjustment_strings.h"
#include "common/pimage/layers/em_multi_layer_manager.h"
#include "platform/system/text.h"

namespace {

// Installs a lookup for one test and removes it afterwards.
class LoaderScope {
public:
    explicit LoaderScope(AdjustmentStringLoader loader) { SetAdjustmentStringLoader(loader); }
    ~LoaderScope() { SetAdjustmentStringLoader(nullptr); }
};

std::map<unsigned int, std::string> EnglishTable() {
    std::ifstream tsv(std::string(TOLVEX_SOURCE_DIR) + "/resources/strings/1033.tsv");
    std::map<unsigned int, std::string> table;
    for (std::string line; std::getline(tsv, line);) {
        const auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        table[static_cast<unsigned int>(std::stoul(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    return table;
}

// Every type has a name, the one the resource library's English table holds
// under its string id; no two types share one.
TEST(AdjustmentDisplayName, EveryTypeIsNamedAsTheEnglishStringTableSays) {
    const auto table = EnglishTable();
    ASSERT_FALSE(table.empty());
    CAdjustmentLayerFactory factory;
    std::map<std::string, int> seen;
    for (int id = 1; id <= 30; ++id) {
        if (id == 29) continue;
        SCOPED_TRACE(id);
        auto settings = factory.Create(id);
        ASSERT_TRUE(settings);
        const std::int32_t stringId = settings->GetNameStringId();
        ASSERT_TRUE(table.count(static_cast<unsigned int>(stringId))) << stringId;
        EXPECT_EQ(settings->GetDisplayName(), table.at(static_cast<unsigned int>(stringId)));
        EXPECT_EQ(GetAdjustmentLayerTypeName(id), settings->GetDisplayName());
        EXPECT_TRUE(seen.emplace(settings->GetDisplayName(), id).second)
            << "also the name of " << seen[settings->GetDisplayName()];
    }
    EXPECT_EQ(GetAdjustmentLayerTypeName(2), "Blur");
    EXPECT_EQ(GetAdjustmentLayerTypeName(30), "Color LUT");
}

TEST(AdjustmentDisplayName, TypesWithoutANameGiveTheEmptyString) {
    for (int id : {0, 29, 31, -1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GetAdjustmentLayerTypeName(id), "");
    }
    CAdjustmentLayerSettings none(0, "");
    EXPECT_EQ(none.GetDisplayName(), "");
    CAdjustmentLayerSettings unknown(29, "AdjustmentLayerNothing");
    EXPECT_EQ(unknown.GetDisplayName(), "");
    EXPECT_FALSE(unknown.NeedsFullDepthSource());
    EXPECT_FALSE(unknown.AcceptsDisplaySource());
}

// An installed lookup decides; an id it does not know, or an empty answer,
// falls back to the English name; a long name is cut at 299 UTF-16 units on
// a character boundary.
TEST(AdjustmentDisplayName, InstalledLookupWinsAndLongNamesAreCut) {
    LoaderScope scope([](unsigned int id, std::string* out) {
        switch (id) {
            case 8224: *out = "Weichzeichnen"; return true;
            case 8231: *out = ""; return true;
            case 8229: *out = std::string(298, 'x') + "\xC3\xA9\xC3\xA9"; return true;  // 300 units
            case 8230: *out = std::string(298, 'x') + "\xF0\x9F\x98\x80"; return true;  // a pair at 299-300
            default: return false;
        }
    });
    struct Case {
        std::int32_t type;
        std::string want;
    } cases[] = {
        {2, "Weichzeichnen"},
        {16, "Sharpen"},
        {3, "Saturation"},
        {14, std::string(298, 'x') + "\xC3\xA9"},
        {15, std::string(298, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string got = GetAdjustmentLayerTypeName(c.type);
        EXPECT_EQ(got, c.want);
        EXPECT_LE(sys::Utf16Length(got), 299u);
    }
}

// A new adjustment layer is named after its type, numbered among the layers
// of that name.
TEST(AdjustmentDisplayName, DefaultLayerNamesUseTheDisplayName) {
    CEMMultiLayerManager doc;
    doc.InsertLayer(std::make_shared<CEMLayer>(), 0);
    CAdjustmentLayerFactory factory;
    for (int i = 1; i <= 2; ++i) {
        auto adj = std::make_shared<CEMLayer>();
        adj->SetAdjustmentSettings(factory.Create(2));
        doc.InsertLayer(adj, i);
        doc.RenameAdjustmentLayerToDefault(i);
    }
    EXPECT_EQ(doc.GetLayerName(1), "Blur 1");
    EXPECT_EQ(doc.GetLayerName(2), "Blur 2");
    // Renaming again does not count the layer against itself.
    doc.RenameAdjustmentLayerToDefault(2);
    EXPECT_EQ(doc.GetLayerName(2), "Blur 2");
}

}  // namespace
