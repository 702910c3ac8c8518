#include "common/pimage/layers/adjustment_settings.h"

#include <gtest/gtest.h>

#include "core/constants/adjustment_layer_types.h"

namespace {

TEST(AdjustmentLayerFactory, MakesEveryTypeByIdAndByName) {
    CAdjustmentLayerFactory factory;
    for (const auto& e : kAdjustmentLayerTypes) {
        auto byId = factory.Create(e.id);
        auto byName = factory.Create(std::string(e.name));
        ASSERT_TRUE(byId) << e.name;
        ASSERT_TRUE(byName) << e.name;
        EXPECT_EQ(byId->GetTypeId(), e.id);
        EXPECT_EQ(byName->GetTypeName(), e.name);
    }
    EXPECT_EQ(factory.Create(std::string("AdjustmentLayerColorLUT"))->GetTypeId(), 30);
    for (int id : {0, 29, 31, -1}) EXPECT_FALSE(factory.Create(id)) << id;
    for (const char* name : {"AdjustmentLayerSetting", "adjustmentlayerinvert", ""})
        EXPECT_FALSE(factory.Create(std::string(name))) << name;
}

TEST(AdjustmentLayerSettings, XmlRoundTripAndRefusals) {
    CAdjustmentLayerFactory factory;
    auto curves = factory.Create(5);
    curves->Params["Points"] = "0,0;128,140;255,255";
    qel::CXMLNode parent("AdjustmentLayerSetting");
    const qel::CXMLNode* e = curves->WriteXml(&parent);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetName(), "AdjustmentLayerCurves");
    ASSERT_TRUE(e->FindAttribute("version"));
    EXPECT_EQ(e->FindAttribute("version")->GetValue(), "1");
    auto back = factory.Create(5);
    ASSERT_TRUE(back->ReadXml(e));
    EXPECT_EQ(back->Params, curves->Params);

    EXPECT_FALSE(factory.Create(6)->ReadXml(e)) << "another type's element";
    qel::CXMLParser newer;
    ASSERT_TRUE(newer.Parse("<AdjustmentLayerCurves version=\"2\"/>"));
    EXPECT_FALSE(back->ReadXml(newer.GetRoot()));
    EXPECT_EQ(back->Params, curves->Params) << "a refused read changes nothing";
}

}  // namespace
