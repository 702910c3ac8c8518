// A script with one element of every action of the build, written into the
// build folder and read back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/vezidur/actions/filter_action.h"
#include "common/vezidur/actions/layer_add_actions.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

TEST(SampleActionScript, EveryActionWrittenAndReadBack) {
    CEditActionFactory factory;
    qel::CXMLNode script("Actions");
    int index = 0;
    for (const ActionRegistryEntry& e : ActionRegistryTable()) {
        CEditActionPtr a = factory.FindClassFactory(e.scriptName);
        if (!a) continue;
        if (auto* f = dynamic_cast<CFilterAction*>(a.get())) f->SetTargetLayerIndex(index % 3);
        // An adjustment-layer action is only written with its settings.
        if (auto* h = dynamic_cast<actions::CAdjustmentSettingsHolder*>(a.get()))
            h->SetSettings(CAdjustmentLayerFactory().Create("AdjustmentLayerExposure"));
        ASSERT_TRUE(a->WriteParams(&script, index++, nullptr)) << e.scriptName;
    }
    ASSERT_EQ(static_cast<std::size_t>(index), factory.RegisteredCount());
    std::string text;
    qel::CXMLParser::WriteNode(text, &script);

    const std::filesystem::path dir = std::filesystem::path(TOLVEX_BINARY_DIR) / "action_samples";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "every_action.xml";
    {
        std::ofstream out(file.string() + ".tmp", std::ios::binary | std::ios::trunc);
        out << text;
        ASSERT_TRUE(out.good());
    }
    std::filesystem::rename(file.string() + ".tmp", file);

    std::ifstream in(file, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    qel::CXMLParser parser;
    const qel::CXMLNode* root = at::Parse(parser, read.str());
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->ChildCount(), static_cast<std::size_t>(index));
    qel::CXMLNode again("Actions");
    for (std::size_t i = 0; i < root->ChildCount(); ++i) {
        CEditActionPtr a;
        int step = -1;
        ASSERT_EQ(factory.CreateAction(root->ChildAt(i), a, step, nullptr), 0) << root->ChildAt(i)->GetName();
        EXPECT_EQ(step, static_cast<int>(i));
        ASSERT_TRUE(a->WriteParams(&again, step, nullptr));
    }
    std::string second;
    qel::CXMLParser::WriteNode(second, &again);
    const auto diff = std::mismatch(second.begin(), second.end(), text.begin(), text.end());
    EXPECT_TRUE(second == text) << "first difference at " << (diff.first - second.begin()) << ": "
                                << std::string(diff.first, std::min(diff.first + 80, second.end()));
}

}  // namespace
