#include <gtest/gtest.h>

#include <set>

#include "common/vezidur/actions/filter_action.h"
#include "common/vezidur/actions/layer_action.h"
#include "common/vezidur/actions/tests/action_test_util.h"

namespace {

TEST(ActionRegistry, TableIdsAreDensePerFamily) {
    std::set<int> filterIds, layerIds;
    std::set<std::string_view> names;
    for (const ActionRegistryEntry& e : ActionRegistryTable()) {
        EXPECT_TRUE(names.insert(e.scriptName).second) << e.scriptName;
        if (e.kind == 1) {
            EXPECT_TRUE(filterIds.insert(e.actionId).second) << e.scriptName;
        }
        if (e.kind == 3) {
            EXPECT_TRUE(layerIds.insert(e.actionId).second) << e.scriptName;
        }
    }
    EXPECT_EQ(ActionRegistryTable().size(), 164u);
    EXPECT_EQ(filterIds.size(), 123u);
    EXPECT_EQ(*filterIds.begin(), 1);
    EXPECT_EQ(*filterIds.rbegin(), 123);
    EXPECT_EQ(layerIds.size(), 38u);
    EXPECT_EQ(*layerIds.rbegin(), 38);
    EXPECT_EQ(FindActionRegistryEntry("Crop")->actionId, 98);
    EXPECT_EQ(FindActionRegistryEntry("MoveFunction")->actionId, 17);
    EXPECT_EQ(FindActionRegistryEntry("ExpandCanvas")->className, "CResizeCanvasAction");
    EXPECT_EQ(FindActionRegistryEntry("Filter_Plug-In")->className, "CFilterPlugInAction");
    EXPECT_EQ(FindActionRegistryEntry("Repair")->minor, 1);
}

// Every class the registry makes answers the kind, id, version and element
// name its table row gives.
TEST(ActionRegistry, RegisteredClassesMatchTheirRows) {
    CEditActionFactory factory;
    ASSERT_GT(factory.RegisteredCount(), 0u);
    std::size_t seen = 0;
    for (const ActionRegistryEntry& e : ActionRegistryTable()) {
        CEditActionPtr a = factory.FindClassFactory(e.scriptName);
        if (!a) continue;
        ++seen;
        SCOPED_TRACE(std::string(e.scriptName));
        EXPECT_EQ(a->GetKind(), e.kind);
        EXPECT_EQ(a->GetMajorVersion(), e.major);
        EXPECT_EQ(a->GetMinorVersion(), e.minor);
        EXPECT_EQ(a->GetScriptName(), e.scriptName);
        if (auto* f = dynamic_cast<CFilterAction*>(a.get())) {
            EXPECT_EQ(f->GetActionId(), e.actionId);
            EXPECT_EQ(f->UsesSelection() ? 1 : 0, e.usesSelection);
        }
        if (auto* l = dynamic_cast<CLayerAction*>(a.get())) {
            EXPECT_EQ(l->GetActionId(), e.actionId);
        }
    }
    EXPECT_EQ(seen, factory.RegisteredCount());
}

TEST(ActionRegistry, CreateActionAnswers) {
    CEditActionFactory factory;
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"<Negative version=\"1\" idx=\"3\"><IPCombineParams version=\"1\"><AlphaChannelBlend>0</AlphaChannelBlend>"
         "<BlendMode>0</BlendMode></IPCombineParams><EditSelectionParams version=\"1\"><Enabled>0</Enabled>"
         "</EditSelectionParams><TargeLayer version=\"1\"><LayerIndex>0</LayerIndex></TargeLayer></Negative>",
         0},
        {"<negative version=\"1\" idx=\"3\"/>", 1},                    // letter case counts
        {"<CommitChangesToCurrentFile version=\"1\" idx=\"0\"/>", 1},  // not an edit action
        {"<ResizeCanvas version=\"1\" idx=\"0\"/>", 1},                // the class name is no script name
        {"<Negative version=\"2.0\" idx=\"3\"/>", 2},                  // too new
        {"<Negative version=\"1\"/>", 2},                              // no idx
        {"<SetLayerOpacity version=\"1\" idx=\"1\"><Opacity>40</Opacity></SetLayerOpacity>", 2},  // no target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qel::CXMLParser parser;
        const qel::CXMLNode* root = at::Parse(parser, c.text);
        ASSERT_NE(root, nullptr);
        CEditActionPtr action = factory.FindClassFactory("Negative");  // must be emptied
        int step = -1;
        EXPECT_EQ(factory.CreateAction(root, action, step, nullptr), c.code);
        EXPECT_EQ(action != nullptr, c.code == 0);
        if (c.code == 0) {
            EXPECT_EQ(step, 3);
        }
    }
    CEditActionPtr action;
    int step = 0;
    EXPECT_EQ(factory.CreateAction(nullptr, action, step, nullptr), 1);
    qel::CXMLNode unnamed;
    EXPECT_EQ(factory.CreateAction(&unnamed, action, step, nullptr), 1);
}

TEST(ActionRegistry, BlendModeRange) {
    int out = -7;
    EXPECT_TRUE(IsValidBlendMode(0, out));
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(IsValidBlendMode(24, out));
    EXPECT_EQ(out, 24);
    EXPECT_FALSE(IsValidBlendMode(25, out));
    EXPECT_FALSE(IsValidBlendMode(-1, out));
    EXPECT_EQ(out, 24);
}

}  // namespace
