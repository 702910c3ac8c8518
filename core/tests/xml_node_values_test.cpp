// Typed values of parameter elements: their text forms, the version and
// index attributes, arrays and point lists.
#include <gtest/gtest.h>

#include "core/xml/xml_parser.h"

namespace {

using qel::CXMLNode;

std::string Text(const CXMLNode* n) {
    std::string s;
    qel::CXMLParser::WriteNode(s, n);
    return s;
}

TEST(XmlNodeValues, VersionAttribute) {
    struct Case {
        const char* text;  // null: no attribute
        bool ok;
        std::uint32_t major, minor;
    };
    const Case cases[] = {
        {"1", true, 1, 0},   {"2.1", true, 2, 1}, {"1.2.3", true, 1, 2}, {"", true, 0, 0},
        {"1a", false, 0, 0}, {"1.x", false, 0, 0}, {".5", true, 0, 5},   {nullptr, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        CXMLNode e("Curves");
        if (c.text) e.AppendAttribute("version", c.text);
        std::uint32_t major = 9, minor = 9;
        EXPECT_EQ(CXMLNode::ParseVersionAttribute(&e, major, minor), c.ok);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
    }
    CXMLNode e("Curves");
    e.AppendAttribute("version", "2.0");
    std::uint32_t major = 0, minor = 0;
    EXPECT_FALSE(qel::CheckXMLElementVersion(&e, "Curves", 1, major, minor));
    EXPECT_TRUE(qel::CheckXMLElementVersion(&e, "Curves", 2, major, minor));
    EXPECT_FALSE(qel::CheckXMLElementVersion(&e, "curves", 2, major, minor));
    EXPECT_EQ(major, 0u);

    CXMLNode w("Root");
    CXMLNode::SetVersionAttribute(&w, 1, 1);
    CXMLNode::SetVersionAttribute(CXMLNode::AddChild(&w, "A"), 2, 0);
    EXPECT_EQ(Text(&w), "<Root version=\"1\"><A version=\"2.0\" /></Root>");
}

TEST(XmlNodeValues, NumbersAndShapes) {
    CXMLNode root("R");
    CXMLNode::AddFloatPointChild(&root, "P", {0.5f, -2.0f});
    CXMLNode::AddRectChild(&root, "Rect", {1, 2, 3, 4});
    CXMLNode::AddUIntChild(&root, "U", 4294967295u);
    CXMLNode::AddByteChild(&root, "B", 200);
    EXPECT_EQ(Text(&root),
              "<R><P><X>0.500000000000</X><Y>-2.000000000000</Y></P><Rect><Left>1</Left><Top>2</Top><Right>3</Right>"
              "<Bottom>4</Bottom></Rect><U>4294967295</U><B>200</B></R>");
    CXMLNode::FloatPoint p;
    CXMLNode::IntRect r;
    ASSERT_TRUE(CXMLNode::GetFloatPointChild(&root, "P", p));
    EXPECT_EQ(p, (CXMLNode::FloatPoint{0.5f, -2.0f}));
    ASSERT_TRUE(CXMLNode::GetRectChild(&root, "Rect", r));
    EXPECT_EQ(r, (CXMLNode::IntRect{1, 2, 3, 4}));
    root.FindChild("Rect")->RemoveChildNamed("Bottom");
    EXPECT_FALSE(CXMLNode::GetRectChild(&root, "Rect", r));

    // Integers: the leading number; unsigned: the prefix picks the base.
    struct Case {
        const char* text;
        std::int32_t i;
        std::uint32_t u;
        double d;
    };
    const Case cases[] = {
        {"12abc", 12, 12, 12.0},      {"abc", 0, 0, 0.0},           {"0x1F", 0, 31, 0.0},
        {"010", 10, 8, 10.0},         {" -7.8", -7, 4294967289u, -7.8}, {"99999999999", 2147483647, 4294967295u, 99999999999.0},
        {"+3", 3, 3, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CXMLNode e("E");
        CXMLNode::AddTextChild(&e, "V", c.text);
        std::int32_t i = -1;
        std::uint32_t u = 1;
        double d = -1;
        ASSERT_TRUE(CXMLNode::GetIntChild(&e, "V", i));
        ASSERT_TRUE(CXMLNode::GetUIntChild(&e, "V", u));
        ASSERT_TRUE(CXMLNode::GetDoubleChild(&e, "V", d));
        EXPECT_EQ(i, c.i);
        EXPECT_EQ(u, c.u);
        EXPECT_DOUBLE_EQ(d, c.d);
    }
    // A child without text fails; an absent child fails.
    CXMLNode e("E");
    CXMLNode::AddChild(&e, "Empty");
    std::int32_t i = 5;
    EXPECT_FALSE(CXMLNode::GetIntChild(&e, "Empty", i));
    EXPECT_FALSE(CXMLNode::GetIntChild(&e, "Missing", i));
    std::string s = "x";
    EXPECT_TRUE(CXMLNode::GetStringChild(&e, "Empty", s));
    EXPECT_EQ(s, "");
    CXMLNode::AddIndexAttribute(&e, 12);
    EXPECT_TRUE(CXMLNode::GetIndexAttribute(&e, i));
    EXPECT_EQ(i, 12);
}

TEST(XmlNodeValues, ArraysAndPointLists) {
    CXMLNode root("R");
    ASSERT_TRUE(CXMLNode::AddIntArrayChild(&root, "A", {0, 5, 0, -3}));
    EXPECT_EQ(Text(root.FindChild("A")),
              "<A Size=\"4\"><Value Index=\"1\">5</Value><Value Index=\"3\">-3</Value></A>");
    std::vector<std::int32_t> a;
    ASSERT_TRUE(CXMLNode::GetIntArrayChild(&root, "A", a));
    EXPECT_EQ(a, (std::vector<std::int32_t>{0, 5, 0, -3}));
    // Out-of-range indexes are ignored; a Value without one empties the array.
    CXMLNode::AddIntAttribute(CXMLNode::AddTextChild(root.FindChild("A"), "Value", "9"), "Index", 4);
    ASSERT_TRUE(CXMLNode::GetIntArrayChild(&root, "A", a));
    EXPECT_EQ(a.size(), 4u);
    EXPECT_FALSE(CXMLNode::GetIntArrayChild(&root, "A", a, 3));  // larger than the reader allows
    CXMLNode::AddTextChild(root.FindChild("A"), "Value", "1");
    EXPECT_FALSE(CXMLNode::GetIntArrayChild(&root, "A", a));
    EXPECT_TRUE(a.empty());

    ASSERT_TRUE(CXMLNode::AddPointListChildren(&root, "Pt", {{10, 20}, {30, 40}}));
    std::vector<CXMLNode::IntPoint> pts;
    ASSERT_TRUE(CXMLNode::GetPointListChildren(&root, "Pt", pts));
    EXPECT_EQ(pts, (std::vector<CXMLNode::IntPoint>{{10, 20}, {30, 40}}));
    // "Index" decides the order; reals are cut toward zero.
    CXMLNode list("L");
    for (auto [index, x] : {std::pair{1, "7.8"}, std::pair{0, "-7.8"}}) {
        CXMLNode* p = CXMLNode::AddChild(&list, "Pt");
        CXMLNode::AddIntAttribute(p, "Index", index);
        CXMLNode::AddTextChild(p, "X", x);
        CXMLNode::AddTextChild(p, "Y", "12.9");
    }
    pts.clear();
    ASSERT_TRUE(CXMLNode::GetPointListChildren(&list, "Pt", pts));
    EXPECT_EQ(pts, (std::vector<CXMLNode::IntPoint>{{-7, 12}, {7, 12}}));
    list.ChildAt(0)->RemoveChildNamed("Y");
    pts.clear();
    EXPECT_FALSE(CXMLNode::GetPointListChildren(&list, "Pt", pts));
    EXPECT_TRUE(pts.empty());
}

}  // namespace
