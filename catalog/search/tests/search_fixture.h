// A small catalog every search test reads: nine assets in four folders
// with ratings, dates, texts, keywords, categories, collections, faces,
// activities, thumbnails, list items and flags, built once per test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalog/search/db_asset_list_query.h"
#include "catalog/search/db_search.h"
#include "catalog/tests/catalog_fixture.h"

namespace cat::test {

// The assets by name:
//   beach.jpg     Trips          rating 5  2020-06-01  tagged; caption "Sunny beach day"
//   mountain.jpg  Trips\Alps     rating 3  2021-01-10  caption "Snow on the mountain top"
//   city.png      Work           rating 1  2019-03-03  caption "City lights"; update-off flag
//   beach2.jpg    Work           rating 4  2020-07-15  notes "beach volleyball"
//   online.jpg    Trips          rating 5  2020-06-02  online (never found)
//   remote.jpg    Trips          rating 5  2020-06-03  remote (never found)
//   Alps          Trips          folder entry (file type 1)
//   sunset.jpg    Trips\Alps     rating 2  no date     caption "sunset over the beach"
//   say "hi".jpg  Work           rating 0  no date
// Keywords Holiday (beach, beach2), Holiday\Winter (mountain), Work (city);
// categories People\Family (beach, mountain), its child Kids (city,
// beach2), Friends (mountain, beach2), "Kid games" (beach2, assigned first);
// collection Best (beach, city); persons Ann (recognised on the beach),
// Bob (named by hand in the city, recognised with state 2 on beach2), Cy
// (no face); the mountain's face is nobody's.
class SearchCatalog {
public:
    SearchCatalog();
    ~SearchCatalog();
    CDBConnection conn;
    std::map<std::string, std::int64_t> asset;  // by name
    std::map<std::string, std::int64_t> keyword, category, collection, person, item;
    std::int64_t top = 0, trips = 0, alps = 0, work = 0, activity = 0;

    // The names of the assets a search finds, and its code.
    struct Found {
        int code = 0;
        std::set<std::string> names;
    };
    Found Run(const CDBSearchCriteria& c);
    std::set<std::string> Names(const CDBAssetList& list) const;

private:
    TempDir dir_;
    std::map<std::int64_t, std::string> names_;
    std::int64_t add(std::int64_t folder, const std::string& name, int rating, CDBTimestamp date,
                     void (*more)(CDBAssetRec&) = nullptr);
    void setInt(std::int64_t id, const char* field, int value);
};

// A date at noon (UTC).
CDBTimestamp Noon(int y, int m, int d);

class SearchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { world = new SearchCatalog(); }
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
    }
    static SearchCatalog* world;
};

}  // namespace cat::test
