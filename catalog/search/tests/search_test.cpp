// Searches of the small catalog: a table of criteria and the assets each
// finds, then the failures, the restriction and the result queue.
#include <functional>

#include "catalog/connection/db_table_manager.h"
#include "catalog/search/tests/search_fixture.h"

namespace cat::test {
namespace {

using Set = std::set<std::string>;
using Build = std::function<void(CDBSearchCriteria&, SearchCatalog&)>;

struct Case {
    const char* what;
    Build build;
    Set expected;
    int code = DB_OK;
};

CDBQueryPhraseRec Phrase(const std::string& field, int op, const std::string& value, CDBTimestamp a = 0,
                         CDBTimestamp b = 0) {
    CDBQueryPhraseRec p;
    p.Field = field;
    p.Operator = op;
    p.Value = value;
    p.Value1 = a;
    p.Value2 = b;
    return p;
}

// Field ids of the catalog's own fields.
constexpr const char* kRating = "16";
constexpr std::int64_t kCaption = 15, kNotes = 17, kExifDate = 23, kIptcText = 341;

void Mask(CDBSearchCriteria& c, const char* mask = "") {
    c.HasFileMask = true;
    c.FileMask = mask;
}

void Text(CDBSearchCriteria& c, std::vector<std::string> strings, unsigned flags, CDBIDVector fields = {}) {
    Mask(c);
    c.Strings = std::move(strings);
    c.StringFieldIDs = std::move(fields);
    c.Flags |= SearchFlag::STRING_OR | flags;
}

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // Phrases and dates.
        {"rating at least 3", [](auto& c, auto&) { c.Phrases = {Phrase(kRating, 6, "3")}; },
         {"beach.jpg", "mountain.jpg", "beach2.jpg"}},
        {"rating 5 or 1", [](auto& c, auto&) { c.Phrases = {Phrase(kRating, 1, "5\x04" "1")}; },
         {"beach.jpg", "city.png"}},
        {"rating up to 3 (open range)", [](auto& c, auto&) { c.Phrases = {Phrase(kRating, 7, "NULL\x04" "3")}; },
         {"mountain.jpg", "city.png", "sunset.jpg", "Alps", "say \"hi\".jpg"}},
        {"rating at least 3, a keyword, a date range",
         [](auto& c, auto& w) {
             c.Phrases = {Phrase(kRating, 6, "3")};
             c.KeywordIDs = {w.keyword["Holiday"]};
             c.DateFieldID = kExifDate;
             c.DateRanges = {CDBDateRangeRec(Noon(2020, 1, 1), Noon(2020, 12, 31))};
         },
         {"beach.jpg", "beach2.jpg"}},
        {"two date ranges",
         [](auto& c, auto&) {
             c.DateFieldID = kExifDate;
             c.DateRanges = {CDBDateRangeRec(Noon(2019, 1, 1), Noon(2019, 12, 31)),
                             CDBDateRangeRec(Noon(2021, 1, 1), 0)};
         },
         {"city.png", "mountain.jpg"}},
        {"date phrase from-to", [](auto& c, auto&) { c.Phrases = {Phrase("23", 7, "", Noon(2020, 6, 1), Noon(2020, 7, 1))}; },
         {"beach.jpg"}},
        {"name equals (any case)", [](auto& c, auto&) { c.Phrases = {Phrase("NAME", 1, "CITY.PNG")}; }, {"city.png"}},
        {"name holding a double quote", [](auto& c, auto&) { c.Phrases = {Phrase("name", 10, "\"HI\"")}; },
         {"say \"hi\".jpg"}},
        {"a value cannot change the expression",
         [](auto& c, auto&) { c.Phrases = {Phrase("NAME", 10, "\") .OR. .T. .OR. (\"")}; }, {}},
        {"caption contains", [](auto& c, auto&) { c.Phrases = {Phrase("15", 10, "lights")}; }, {"city.png"}},
        {"file type and folder entries", [](auto& c, auto&) { c.Phrases = {Phrase("FileTypeID", 1, "1")}; },
         {"Alps"}},
        {"asset type of the file type",
         [](auto& c, auto&) { c.Phrases = {Phrase("AssetTypeID", 2, "999"), Phrase(kRating, 1, "4")}; },
         {"beach2.jpg"}},
        {"every listed item", [](auto& c, auto& w) {
             c.Phrases = {Phrase("345", 9, std::to_string(w.item["red"]) + "\x04" + std::to_string(w.item["blue"]))};
         },
         {"beach.jpg"}},
        {"any listed item", [](auto& c, auto& w) {
             c.Phrases = {Phrase("345", 8, std::to_string(w.item["red"]) + "\x04" + std::to_string(w.item["blue"]))};
         },
         {"beach.jpg", "mountain.jpg"}},
        {"keyword names (phrase)", [](auto& c, auto&) { c.Phrases = {Phrase("28", 1, "winter")}; }, {"mountain.jpg"}},
        {"an empty step empties the rest",
         [](auto& c, auto& w) { c.Phrases = {Phrase(kRating, 1, "9")}; c.KeywordIDs = {w.keyword["Holiday"]}; }, {}},
        {"update-off flag", [](auto& c, auto&) { Mask(c); c.Flags = SearchFlag::UPDATE_OFF_OR_FACES; }, {"city.png"}},

        // File masks.
        {"file mask alone", [](auto& c, auto&) { Mask(c, "*.png"); }, {"city.png"}},
        {"file mask: quoted name and pattern", [](auto& c, auto&) { Mask(c, "\"BEACH2\" ; *.png"); },
         {"beach2.jpg", "city.png"}},
        {"file mask with a rating", [](auto& c, auto&) { Mask(c, "beach"); c.Phrases = {Phrase(kRating, 6, "5")}; },
         {"beach.jpg"}},

        // Folders.
        {"a folder", [](auto& c, auto& w) { c.FolderIDs = {w.trips}; }, {"beach.jpg", "Alps"}},
        {"a folder and those below",
         [](auto& c, auto& w) { c.FolderIDs = {w.trips}; c.Flags = SearchFlag::FOLDERS_BELOW; },
         {"beach.jpg", "Alps", "mountain.jpg", "sunset.jpg"}},
        {"without folder entries",
         [](auto& c, auto& w) { c.FolderIDs = {w.trips}; c.Flags = SearchFlag::FOLDERS_BELOW | SearchFlag::NO_FOLDER_ENTRIES; },
         {"beach.jpg", "mountain.jpg", "sunset.jpg"}},

        // Keywords, categories, collections.
        {"a keyword and those below", [](auto& c, auto& w) { c.KeywordIDs = {w.keyword["Holiday"]}; },
         {"beach.jpg", "beach2.jpg", "mountain.jpg"}},
        {"any of two keywords", [](auto& c, auto& w) { c.KeywordIDs = {w.keyword["Holiday\\Winter"], w.keyword["Work"]}; },
         {"mountain.jpg", "city.png"}},
        {"every one of two keywords",
         [](auto& c, auto& w) { c.KeywordIDs = {w.keyword["Holiday"], w.keyword["Work"]}; c.Flags = SearchFlag::ALL_KEYWORDS; },
         {}},
        {"without keywords", [](auto& c, auto&) { Mask(c); c.Flags = SearchFlag::NO_KEYWORDS; },
         {"Alps", "sunset.jpg", "say \"hi\".jpg"}},
        {"a category alone", [](auto& c, auto& w) { c.CategoryIDs = {w.category["People\\Family"]}; },
         {"beach.jpg", "mountain.jpg"}},
        {"a category and those below",
         [](auto& c, auto& w) { c.CategoryIDs = {w.category["People\\Family"]}; c.Flags = SearchFlag::CATEGORIES_BELOW; },
         {"beach.jpg", "mountain.jpg", "city.png", "beach2.jpg"}},
        {"every category",
         [](auto& c, auto& w) {
             c.CategoryIDs = {w.category["People\\Family"], w.category["People\\Friends"]};
             c.Flags = SearchFlag::ALL_CATEGORIES;
         },
         {"mountain.jpg"}},
        {"every category, counting those below",
         [](auto& c, auto& w) {
             c.CategoryIDs = {w.category["People\\Family"], w.category["People\\Friends"]};
             c.Flags = SearchFlag::ALL_CATEGORIES | SearchFlag::CATEGORIES_BELOW;
         },
         {"mountain.jpg", "beach2.jpg"}},
        {"a category with untagged only",
         [](auto& c, auto& w) { c.CategoryIDs = {w.category["People\\Family"]}; c.Flags = SearchFlag::UNTAGGED; },
         {"mountain.jpg"}},
        {"uncategorized, no folder entries",
         [](auto& c, auto&) { Mask(c); c.Flags = SearchFlag::UNCATEGORIZED | SearchFlag::NO_FOLDER_ENTRIES; },
         {"sunset.jpg", "say \"hi\".jpg"}},
        {"a collection", [](auto& c, auto& w) { c.CollectionIDs = {w.collection["Best"]}; }, {"beach.jpg", "city.png"}},
        {"in no collection", [](auto& c, auto&) { Mask(c, "*.jpg"); c.Flags = SearchFlag::NO_COLLECTION; },
         {"mountain.jpg", "beach2.jpg", "sunset.jpg", "say \"hi\".jpg"}},

        // Tags, faces, activities, thumbnails, media.
        {"tagged", [](auto& c, auto&) { Mask(c); c.Flags = SearchFlag::TAGGED; }, {"beach.jpg"}},
        {"untagged beaches", [](auto& c, auto&) { Mask(c, "beach"); c.Flags = SearchFlag::UNTAGGED; }, {"beach2.jpg"}},
        {"a person, recognised or named by hand", [](auto& c, auto& w) { c.PersonIDs = {w.person["Bob"]}; },
         {"city.png"}},
        {"a person in recognitions of state 2",
         [](auto& c, auto& w) { c.PersonIDs = {w.person["Bob"]}; c.Flags = SearchFlag::PERSON_MODE_26; },
         {"beach2.jpg"}},
        {"every person, none in common",
         [](auto& c, auto& w) { c.PersonIDs = {w.person["Ann"], w.person["Bob"]}; c.Flags = SearchFlag::ALL_PERSONS; },
         {}},
        {"every person, the first without assets",
         [](auto& c, auto& w) { c.PersonIDs = {w.person["Cy"], w.person["Ann"]}; c.Flags = SearchFlag::ALL_PERSONS; },
         {}},
        {"every person, one listed",
         [](auto& c, auto& w) { c.PersonIDs = {w.person["Ann"]}; c.Flags = SearchFlag::ALL_PERSONS; }, {"beach.jpg"}},
        {"faces without a person", [](auto& c, auto&) { c.Flags = SearchFlag::UNNAMED_FACES; }, {"mountain.jpg"}},
        {"faces recognised with state 2", [](auto& c, auto&) { c.Flags = SearchFlag::AUTO_FACES_2; }, {"beach2.jpg"}},
        {"an activity in a month",
         [](auto& c, auto& w) { c.Activities = {CDBActivityQueryRec(2020, 6, w.activity)}; }, {"beach.jpg"}},
        {"an activity in December of another year",
         [](auto& c, auto& w) { c.Activities = {CDBActivityQueryRec(2019, 12, w.activity)}; }, {}},
        {"with a thumbnail", [](auto& c, auto&) { Mask(c); c.Flags = SearchFlag::THUMBNAIL; },
         {"beach.jpg", "mountain.jpg"}},
        {"with media", [](auto& c, auto&) { c.Flags = SearchFlag::MEDIA; }, {"mountain.jpg"}},

        // Free text.
        {"text in caption or notes", [](auto& c, auto&) { Text(c, {"beach"}, 0, {kCaption, kNotes}); },
         {"beach.jpg", "beach2.jpg", "sunset.jpg"}},
        {"part of a word", [](auto& c, auto&) { Text(c, {"beac"}, 0, {kCaption}); }, {"beach.jpg", "sunset.jpg"}},
        {"part of a word, whole words asked", [](auto& c, auto&) { Text(c, {"beac"}, SearchFlag::STRING_OR_WORDS, {kCaption}); },
         {}},
        {"every string", [](auto& c, auto&) { Text(c, {"sunny", "day"}, SearchFlag::STRING_OR_ALL, {kCaption}); },
         {"beach.jpg"}},
        {"any string", [](auto& c, auto&) { Text(c, {"sunny", "lights"}, 0, {kCaption}); }, {"beach.jpg", "city.png"}},
        {"a metadata table's text", [](auto& c, auto&) { Text(c, {"harbour"}, 0, {kIptcText}); }, {"city.png"}},
        {"folder names", [](auto& c, auto&) { Text(c, {"alp"}, SearchFlag::STRING_OR_FOLDERS); },
         {"mountain.jpg", "sunset.jpg"}},
        {"category names", [](auto& c, auto&) { Text(c, {"kid"}, SearchFlag::STRING_OR_CATEGORIES); },
         {"city.png", "beach2.jpg"}},
        {"category names, whole words",
         [](auto& c, auto&) { Text(c, {"kid"}, SearchFlag::STRING_OR_CATEGORIES | SearchFlag::STRING_OR_WORDS); },
         {"beach2.jpg"}},
        {"category names, every string as a word: a later name without it takes the asset out",
         [](auto& c, auto&) {
             Text(c, {"kid"}, SearchFlag::STRING_OR_CATEGORIES | SearchFlag::STRING_OR_WORDS | SearchFlag::STRING_OR_ALL);
         },
         {}},
        {"folder names, part of a word with whole words asked",
         [](auto& c, auto&) { Text(c, {"alp"}, SearchFlag::STRING_OR_FOLDERS | SearchFlag::STRING_OR_WORDS); }, {}},
        {"eleven strings: the expression takes the first ten",
         [](auto& c, auto&) {
             Text(c, {"q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9", "q10", "beach"}, 0, {kCaption});
         },
         {}},
        {"person names", [](auto& c, auto&) { Text(c, {"ann"}, SearchFlag::STRING_OR_PERSONS); }, {"beach.jpg"}},
        {"keyword names", [](auto& c, auto&) { Text(c, {"wint"}, 0); c.KeywordNames = 1; }, {"mountain.jpg"}},
        {"free text narrowed by a rating",
         [](auto& c, auto&) { Text(c, {"beach"}, 0, {kCaption, kNotes}); c.Phrases = {Phrase(kRating, 5, "3")}; },
         {"beach.jpg", "beach2.jpg"}},

        // Failures.
        {"no criterion", [](auto&, auto&) {}, {}, DB_BAD_ARGUMENT},
        {"tagged alone is no criterion", [](auto& c, auto&) { c.Flags = SearchFlag::TAGGED; }, {}, DB_BAD_ARGUMENT},
        {"unknown phrase field", [](auto& c, auto&) { c.Phrases = {Phrase("Bogus", 1, "1")}; }, {}, DB_BAD_ARGUMENT},
        {"not a number", [](auto& c, auto&) { c.Phrases = {Phrase(kRating, 1, "3 or 4")}; }, {}, 1040},
        {"unsupported operator", [](auto& c, auto&) { c.Phrases = {Phrase(kRating, 12, "3")}; }, {}, 1040},
        {"range with three values", [](auto& c, auto&) { c.Phrases = {Phrase(kRating, 7, "1\x04" "2\x04" "3")}; }, {}, 1040},
        {"item id 0", [](auto& c, auto&) { c.Phrases = {Phrase("345", 8, "0")}; }, {}, 1040},
        {"date field that is no date",
         [](auto& c, auto&) { c.DateFieldID = 16; c.DateRanges = {CDBDateRangeRec(Noon(2020, 1, 1), 0)}; }, {},
         DB_BAD_ARGUMENT},
        {"missing folder with those below",
         [](auto& c, auto&) { c.FolderIDs = {987654}; c.Flags = SearchFlag::FOLDERS_BELOW; }, {}, DB_NOT_FOUND},
        {"missing keyword", [](auto& c, auto&) { c.KeywordIDs = {987654}; c.Phrases = {Phrase(kRating, 6, "0")}; }, {},
         DB_NOT_FOUND},
        {"a searched field that is no text", [](auto& c, auto&) { Text(c, {"x"}, 0, {16}); }, {}, DB_BAD_ARGUMENT},
    };
    return cases;
}

TEST_F(SearchTest, CriteriaFindTheirAssets) {
    for (const Case& k : Cases()) {
        CDBSearchCriteria c;
        k.build(c, *world);
        const SearchCatalog::Found f = world->Run(c);
        EXPECT_EQ(k.code, f.code) << k.what;
        if (k.code == DB_OK) {
            EXPECT_EQ(k.expected, f.names) << k.what;
        }
    }
}

// The same searches again find the same: named calculations and scratch
// tables of one search leave nothing behind for the next.
TEST_F(SearchTest, RepeatedSearchesAgree) {
    for (int round = 0; round < 2; ++round)
        for (const Case& k : Cases()) {
            CDBSearchCriteria c;
            k.build(c, *world);
            if (k.code == DB_OK) {
                EXPECT_EQ(k.expected, world->Run(c).names) << k.what << " round " << round;
            }
        }
}

TEST_F(SearchTest, RestrictionKeepsOnlyItsAssetsAndTheFirstSetHolds) {
    CDBTableManager* tm = world->conn.Core()->TableManager();
    CDBAssetList list;
    CDBSearch s(tm->AssetTable());
    const CDBQueryPhraseRec p = Phrase(kRating, 6, "3");
    ASSERT_EQ(DB_OK, s.Init(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 0, &p, 1,
                            nullptr, 0, 0, &list, nullptr));
    ASSERT_EQ(DB_OK, s.RestrictToAssets({world->asset["beach.jpg"], world->asset["city.png"]}));
    ASSERT_EQ(DB_OK, s.RestrictToAssets({world->asset["mountain.jpg"]}));
    ASSERT_EQ(DB_OK, s.DoSearch());
    EXPECT_EQ(Set({"beach.jpg"}), world->Names(list));
}

TEST_F(SearchTest, FetchMaskFillsFolderPaths) {
    CDBSearchCriteria c;
    Mask(c, "city");
    c.FetchMask = kSearchDefaultFetchMask | AssetMask::FOLDER_PATH | (1ull << 25);  // 25: the rating
    CDBAssetList list;
    ASSERT_EQ(DB_OK, GetAssetList(*world->conn.Core(), c, &list, nullptr));
    ASSERT_EQ(1u, list.Count());
    EXPECT_EQ("Work/", list.At(0)->FolderPath);  // below its root
    EXPECT_GT(list.At(0)->RootID, 0);
    EXPECT_EQ(1, list.At(0)->RATING);
}

}  // namespace
}  // namespace cat::test
