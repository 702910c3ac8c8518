// The packaged lens database: makers, models, lenses and calibrations.
#include "platform/lens/lens_database.h"

#include <gtest/gtest.h>

namespace {

// The database's own spelling is the value; the key is the display name.
bool HasValue(const std::map<std::string, std::string>& m, const std::string& v) {
    for (const auto& [key, value] : m)
        if (value == v) return true;
    return false;
}

TEST(LensDatabase, ListsAndCalibrations) {
    lens::LensDatabase* db = lens::RetrieveLensDatabase();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(lens::RetrieveLensDatabase(), db);  // one per process

    std::map<std::string, std::string> makers, models, lenses;
    db->GetCameraMakers(makers);
    EXPECT_TRUE(HasValue(makers, "Canon"));
    db->GetCameraModels(models, "Canon");
    EXPECT_TRUE(HasValue(models, "Canon EOS 5D Mark II"));
    db->GetLenses(lenses, "Canon", "Canon EOS 5D Mark II");
    EXPECT_TRUE(HasValue(lenses, "Canon EF 24-105mm f/4L IS USM"));

    lens::LensCalibration c;
    ASSERT_TRUE(db->FindCalibration(c, "Canon", "Canon EOS 5D Mark II", "Canon EF 24-105mm f/4L IS USM", 24.0f, 3744,
                                    5616));
    EXPECT_EQ(c.distortionModel, 3);  // the three-term model
    EXPECT_NEAR(c.distortionTerms[0], 0.017263, 1e-6);
    EXPECT_NEAR(c.distortionTerms[1], -0.049244, 1e-6);
    EXPECT_EQ(c.colourModel, 2);
    EXPECT_GT(c.scale, 0.9f);
    EXPECT_FALSE(db->FindCalibration(c, "Canon", "No Such Camera", "Canon EF 24-105mm f/4L IS USM", 24, 10, 10));
    EXPECT_FALSE(db->FindCalibration(c, "Canon", "Canon EOS 5D Mark II", "No Such Lens 3mm", 24, 10, 10));

    lens::ReleaseLensDatabase();
    EXPECT_NE(lens::RetrieveLensDatabase(), nullptr);  // loads again
}

}  // namespace
