// Drawing-instruction records: their text forms, how damaged and older texts
// read, copies, the record factory and the airbrush modes, and a list of
// records that redraws the same pixels after being saved and read back.
#include "common/pimage/drawing/drawing_strings.h"
#include "common/pimage/drawing/shape_instructions.h"
#include "common/pimage/drawing/stroke_instructions.h"
#include "platform/gfx/draw/canvas.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// ---- text forms ----

TEST(DrawingRecordText, WrittenFields) {
    CGradientInstructions gradient(1);
    gradient.m_gradientKind = 1;
    const float handles[8] = {0.25f, 0.5f, 0.75f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f};
    std::copy(handles, handles + 8, gradient.m_handles);
    gradient.m_backColor = 0xFFFFFF;

    CAirbrushInstructions airbrush;
    airbrush.m_points = {{0.1f, 0.2f}, {0.3f, 0.4f}};
    airbrush.m_nibSize = 0.01f;
    airbrush.m_color = 255;
    airbrush.m_opacity = 80;
    airbrush.m_blendMode = 2;
    airbrush.m_strength = 50;

    CRepairToolInstructions repair;
    repair.m_points = {{0.5f, 0.5f}};
    repair.m_anchorA = {0.1f, 0.2f};
    repair.m_anchorB = {0.3f, 0.4f};

    CFillInstructions fill;
    fill.m_seed = {0.5f, 0.25f};
    fill.m_color = 0x00FF00;
    fill.m_opacity = 100;
    fill.m_fillType = 1;
    fill.m_threshold = 30;
    fill.m_blendMode = 3;

    CLineInstructions line;
    const float corners[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::copy(corners, corners + 4, line.m_corners);
    line.m_relPenWidth = 0.000002f;
    line.m_color = 255;
    line.m_opacity = 100;
    line.m_penWidth = 3;

    CRectangleInstructions rect;
    std::copy(corners, corners + 4, rect.m_corners);
    rect.m_cornerRounding = 10;
    rect.m_penWidth = 3;

    CPolygonInstructions polygon;
    polygon.m_pointCount = 2;
    polygon.m_pixelPoints = {{10, 20}, {30, 40}};
    polygon.m_points = {{0.1f, 0.2f}, {0.3f, 0.4f}};

    CAirbrushInstructions invert;
    invert.m_points = {{0.1f, 0.1f}};
    invert.m_invert = 1;

    struct Case {
        const DrawingInstruction* record;
        const char* text;
    } cases[] = {
        {&gradient,
         "1, 0.250000, 0.500000, 0.750000, 0.500000, 0.500000, 0.500000, 0.750000, 0.500000, 0, 0, 100, 0, 0, 16777215,"},
        {&airbrush,
         "2, 0.100000001490,0.200000002980, 0.300000011921,0.400000005960, 0.009999999776, 0.000000000000, 255, 80, 2, "
         "18, 3, 0,50,4,30"},
        {&invert, "Invert"},
        {&repair, "1, 0.500000,0.500000, 1.000000, 0.000000, 9, 0.100000,0.200000, 0.300000,0.400000, 100"},
        {&fill, "0.500000,0.250000, 65280, 100, 1, 30, 3"},
        {&line, "0.100000,0.200000,0.300000,0.400000, 0.000002, 255, 100, 0, 0, 0, 3.000000, 2"},
        {&rect, "0.100000,0.200000,0.300000,0.400000, 0.000000, 0, 0, 0, 0, 0, 10,3.000000, 2"},
        {&polygon, "2, 10,20, 30,40, 1.000000, 0, 0, 100, 0, 0, 2, 0.100000,0.200000, 0.300000,0.400000"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.record->ToText(), c.text) << c.record->GetToolName();

    // The numbers do not follow the process locale.
    const char* was = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = was ? was : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        EXPECT_EQ(fill.ToText(), "0.500000,0.250000, 65280, 100, 1, 30, 3");
        std::setlocale(LC_NUMERIC, saved.c_str());
    }
}

// Every record written and read back keeps the fields its text carries.
TEST(DrawingRecordText, RoundTrips) {
    CGradientInstructions g(0);
    g.m_gradientKind = 1;  // the kind comes from the text, not the keyword
    g.m_handles[3] = 0.125f;
    g.m_reversed = 1;
    g.m_gradientParam = 7;
    g.m_opacity = 60;
    g.m_blendMode = 24;
    g.m_foreColor = 0x123456;
    g.m_toolState = 9;
    CGradientInstructions g2(0);
    ASSERT_EQ(g2.FromText(g.ToText()), 1);
    EXPECT_EQ(g2.m_gradientKind, 1);
    EXPECT_EQ(g2.m_toolName, kToolGradient);
    EXPECT_EQ(g2.m_handles[3], 0.125f);
    EXPECT_EQ(g2.m_reversed, 1);
    EXPECT_EQ(g2.m_gradientParam, 7);
    EXPECT_EQ(g2.m_blendMode, 24);
    EXPECT_EQ(g2.m_foreColor, 0x123456u);
    EXPECT_EQ(g2.m_toolState, 0);

    CAirbrushInstructions a;
    a.m_points = {{0.123456789f, 0.5f}, {1.0f / 3, 0.75f}};
    a.m_feather = 0.3f;
    a.m_modeParam2 = 5;
    a.m_smartType = 1;
    a.m_smartSensitivity = 12;
    CAirbrushInstructions a2;
    ASSERT_EQ(a2.FromText(a.ToText()), 1);
    EXPECT_EQ(a2.m_points, a.m_points);  // twelve decimals keep every float
    EXPECT_EQ(a2.m_feather, 0.3f);
    EXPECT_EQ(a2.m_modeParam2, 5);
    EXPECT_EQ(a2.m_smartType, 1);
    EXPECT_EQ(a2.m_smartSensitivity, 12);

    // Repair points keep six decimals; colour, opacity and blend mode are not
    // carried.
    CRepairToolInstructions r;
    r.m_points = {{0.123456789f, 0.5f}};
    r.m_blendMode = 5;
    r.m_opacity = 50;
    r.m_strength = 70;
    CRepairToolInstructions r2;
    ASSERT_EQ(r2.FromText(r.ToText()), 1);
    EXPECT_NEAR(r2.m_points[0].x, 0.123457f, 1e-7);
    EXPECT_NE(r2.m_points[0].x, r.m_points[0].x);
    EXPECT_EQ(r2.m_blendMode, 0);
    EXPECT_EQ(r2.m_opacity, 0);
    EXPECT_EQ(r2.m_strength, 70);
    EXPECT_EQ(r2.m_spare, 2);

    // A three-point polygon: 20 tokens, no trailing separator, back as
    // version 2 with the fractions and no pixel points.
    CPolygonInstructions p;
    p.m_pointCount = 3;
    p.m_pixelPoints = {{1, 2}, {3, 4}, {5, 6}};
    p.m_points = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    p.m_filled = 1;
    const std::string text = p.ToText();
    EXPECT_EQ(drawing_text::SplitCommaRuns(text).size(), 20u);
    EXPECT_NE(text.back(), ' ');
    CPolygonInstructions p2;
    ASSERT_EQ(p2.FromText(text), 1);
    EXPECT_EQ(p2.m_version, 2);
    EXPECT_EQ(p2.m_points, p.m_points);
    EXPECT_TRUE(p2.m_pixelPoints.empty());
    EXPECT_EQ(p2.m_filled, 1);

    CBezierInstructions b;
    b.m_placedCount = 4;
    b.m_points[2] = {0.25f, 0.75f};
    b.m_penStyle = 3;
    CBezierInstructions b2;
    ASSERT_EQ(b2.FromText(b.ToText()), 1);
    EXPECT_EQ(drawing_text::SplitCommaRuns(b.ToText()).size(), 23u);
    EXPECT_EQ(b2.m_points[2], b.m_points[2]);
    EXPECT_EQ(b2.m_penStyle, 3u);
    b2.m_points[1] = {-2.7f, 9.9f};
    EXPECT_EQ(b2.ControlPointsAsInts()[1], (DrawingPointI{-2, 9}));
}

// How texts that end early, older texts and damaged ones read.
TEST(DrawingRecordText, ShortOlderAndDamagedTexts) {
    const std::string gradient14 = "1, 0.25, 0.5, 0.75, 0.5, 0.5, 0.5, 0.75, 0.5, 0, 0, 100, 0, 255,";
    struct Case {
        const char* keyword;
        std::string text;
        int result;
    } cases[] = {
        {kToolGradient, gradient14, 1},                                      // second colour missing: 0
        {kToolGradient, "1, 0.25, 0.5, 0.75, 0.5, 0.5, 0.5, 0.75, 0.5", 0},  // cut after nine numbers
        {kToolGradient, "1, 0.25, 0.5, 0.75, 0.5, 0.5, 0.5, 0.75, 0.5, 0, 0, 100, 0, ", 1},
        {kToolGradient, "1, 0.25, 0.5, 0.75, 0.5, 0.5, 0.5, 0.75, 0.5, 0, 0, 100, 25, 0, 0,", 0},
        {kToolGradient, "1, 0.25, 0.5, 0.75, 0.5, 0.5, 0.5, 0.75, 0.5, 0, 0, 100, 24, 0, 0,", 1},
        {kToolAirbrush, "Invert", 1},
        {kToolAirbrush, "invert", 0},
        {kToolAirbrush, "Invert, ", 0},
        {kToolAirbrush, "2, 0.1,0.1, 0.2,0.2, 0.01, 0.2, 255, 100, 0, 18, 3, 0,", 1},
        {kToolAirbrush, "2, 0.1,0.1, 0.2,0.2, 0.01, 0.2, 255, 100, 0, 18, 3, 0,,5,40", 1},
        {kToolAirbrush, "2, 0.1,0.1, 0.2,0.2, 0.01, 0.2, 255, 100, 25, 18, 3, 0,", 0},  // blend mode 25
        {kToolAirbrush, "5, 0.1,0.1, 0.2,0.2, 0.01, 0.2, 255, 100, 0, 18, 3, 0,", 0},   // points run short
        {kToolAirbrush, "2147483647, 0.1", 0},
        {kToolRepair, "1, 0.5,0.5, 1.0, 0.0, 9, 0.1,0.2, 0.3,0.4", 1},
        {kToolFill, "0.5,0.25, 65280, 100, 1, 30, 25", 0},
        {kToolFill, "0.5,0.25, 65280, 100, 1, 30, 24", 1},
        {kToolLine, "0.1,0.2,0.3,0.4, 0.000002, 255, 100, 0, 0, 0, 3.000000, 2", 1},
        {kToolLine, "0.1,0.2,0.3,0.4, 0.000002, 255, 100, 0, 0, 0", 1},
        {kToolLine, "0.1,0.2,0.3,0.4, 0.000002, 255, 100, 26, 0, 0", 1},
        {kToolLine, "0.1,0.2,0.3,0.4, 0.000002, 255, 100, 29, 0, 0", 0},
        {kToolLine, "0.1,0.2,0.3,0.4, 2, 255, 100, 0, 0", 0},  // nine tokens
        {kToolEllipse, "0.1,abc,0.3,0.4, 2, 255, 0, 0, 100, 0", 0},
        {kToolRectangle, "0.1,0.2,0.3,0.4, 0.5, 0, 0, 0, 0, 0, 5, 10,3.000000, 2", 0},  // 14 tokens
        {kToolRectangle, "0.1,0.2,0.3,0.4, 0.5, 0, 0, 0, 0, 0, 10,3.000000, 2", 1},
        {kToolRectangle, "0.1,0.2,0.3,0.4, 0.5, 0, 0, 0, 0, 0, 99999999999", 0},  // out of range
        {kToolPolygon, "0, 1.000000, 0, 0, 100, 0, 0", 1},
        {kToolPolygon, "", 0},
        {kToolPolygon, "-3, 1, 2, 3, 4", 0},
        {kToolPolygon, "2000000000, 1, 2, 3, 4, 5, 6, 7", 0},
        {kToolCurve, "4, 1,2, 3,4, 5,6, 7,8, 2.5, 255, 100, 0, 0", 1},
        {kToolCurve, "4, 1,2, 3,4, 5,6, 7,8, 2.5, 255, 100, 0", 0},
    };
    for (const auto& c : cases) {
        auto record = CreateDrawingInstruction(c.keyword);
        ASSERT_TRUE(record) << c.keyword;
        EXPECT_EQ(record->FromText(c.text), c.result) << c.keyword << ": '" << c.text << "'";
    }

    // What the accepted ones read.
    CGradientInstructions g;
    ASSERT_EQ(g.FromText(gradient14), 1);
    EXPECT_EQ(g.m_foreColor, 255u);
    EXPECT_EQ(g.m_backColor, 0u);
    CAirbrushInstructions a, tail, inv;
    ASSERT_EQ(a.FromText("2, 0.1,0.1, 0.2,0.2, 0.01, 0.2, 255, 100, 0, 18, 3, 0,"), 1);
    EXPECT_EQ(a.m_strength, 100);
    EXPECT_EQ(a.m_smartType, 4);
    EXPECT_EQ(a.m_smartSensitivity, 30);
    ASSERT_EQ(tail.FromText("2, 0.1,0.1, 0.2,0.2, 0.01, 0.2, 255, 100, 0, 18, 3, 0,,5,40"), 1);
    EXPECT_EQ(tail.m_modeParam2, 0);
    EXPECT_EQ(tail.m_strength, 5);
    EXPECT_EQ(tail.m_smartType, 40);
    EXPECT_EQ(tail.m_smartSensitivity, 30);
    ASSERT_EQ(inv.FromText("Invert"), 1);
    EXPECT_EQ(inv.m_invert, 1);
    EXPECT_EQ(inv.m_brushMode, 0);
    EXPECT_TRUE(inv.m_points.empty());
    CLineInstructions v2, v1;
    ASSERT_EQ(v2.FromText("0.1,0.2,0.3,0.4, 0.000002, 255, 100, 0, 0, 0, 3.000000, 2"), 1);
    EXPECT_EQ(v2.m_penWidth, 3.0f);
    EXPECT_EQ(v2.m_version, 2);
    ASSERT_EQ(v1.FromText("0.1,0.2,0.3,0.4, 0.000002, 255, 100, 0, 0, 0"), 1);
    EXPECT_EQ(v1.m_penWidth, 0.000002f);
    EXPECT_EQ(v1.m_version, 1);
    CRectangleInstructions rect;
    ASSERT_EQ(rect.FromText("0.1,0.2,0.3,0.4, 0.5, 0, 0, 0, 0, 0, 5, 10,3.000000, 2"), 0);
    ASSERT_EQ(rect.FromText("0.1,0.2,0.3,0.4, 0.5, 0, 0, 0, 0, 0, 10,3.000000, 2"), 1);
    EXPECT_EQ(rect.m_cornerRounding, 10);
    EXPECT_EQ(rect.m_penWidth, 3.0f);
    CPolygonInstructions empty;
    ASSERT_EQ(empty.FromText("0, 1.000000, 0, 0, 100, 0, 0"), 1);
    EXPECT_EQ(empty.m_version, 1);
    EXPECT_TRUE(empty.m_points.empty());
    CPolygonInstructions huge;
    EXPECT_EQ(huge.FromText("2000000000, 1, 2, 3, 4, 5, 6, 7"), 0);
    EXPECT_EQ(huge.m_pointCount, 2000000000);
    EXPECT_TRUE(huge.m_points.empty());  // nothing made for points the text can't hold
    CBezierInstructions curve;
    ASSERT_EQ(curve.FromText("4, 1,2, 3,4, 5,6, 7,8, 2.5, 255, 100, 0, 0"), 1);
    EXPECT_EQ(curve.m_pixelPoints[3], (DrawingPointI{7, 8}));
    EXPECT_EQ(curve.m_points[3], (DrawingPointF{0, 0}));
    EXPECT_EQ(curve.m_version, 1);

    // A token that is no number: the debug line and 0.
    sys::ScopedDebugCapture capture;
    CEllipseInstructions e;
    EXPECT_EQ(e.FromText("0.1,abc,0.3,0.4, 2, 255, 0, 0, 100, 0"), 0);
    EXPECT_NE(capture.Text().find("Bezier Instructions parse error: "), std::string::npos);
}

TEST(DrawingRecords, FactoryNamesAndCopies) {
    struct Case {
        const char* keyword;
        const char* display;
    } cases[] = {{kToolGradient, "Gradient"}, {kToolRadialGradient, "Radial Gradient"}, {kToolAirbrush, "Airbrush"},
                 {kToolRepair, "Repair"},     {kToolFill, "Fill"},                       {kToolLine, "Line"},
                 {kToolRectangle, "Rectangle"}, {kToolEllipse, "Ellipse"},              {kToolPolygon, "Polygon"},
                 {kToolCurve, "Curve"}};
    for (const auto& c : cases) {
        auto r = CreateDrawingInstruction(c.keyword);
        ASSERT_TRUE(r) << c.keyword;
        EXPECT_EQ(r->GetToolName(), c.keyword);
        EXPECT_EQ(r->GetDisplayName(), c.display);
        EXPECT_EQ(r->m_version, 2);
        EXPECT_EQ(typeid(*r->Clone()), typeid(*r)) << c.keyword;
    }
    EXPECT_FALSE(CreateDrawingInstruction("Brush"));
    EXPECT_FALSE(CreateDrawingInstruction("gradient"));
    EXPECT_EQ(DrawingInstruction().FromText("1, 2"), 0);
    EXPECT_EQ(DrawingInstruction().ToText(), "");

    // An installed lookup names the tools in the user's language.
    SetDrawingStringLoader([](unsigned id, std::string* out) {
        if (id != 8214) return false;
        *out = "Füllen";
        return true;
    });
    EXPECT_EQ(CFillInstructions().GetDisplayName(), "Füllen");
    EXPECT_EQ(CLineInstructions().GetDisplayName(), "Line");
    SetDrawingStringLoader(nullptr);

    // A clone shares nothing mutable.
    CGradientInstructions g(1);
    g.m_handles[2] = 0.5f;
    g.m_handlePixels[4] = {7, 8};
    g.m_foreColor = 99;
    auto copy = std::static_pointer_cast<CGradientInstructions>(g.Clone());
    EXPECT_EQ(copy->m_toolName, kToolRadialGradient);
    EXPECT_EQ(copy->m_handlePixels[4], (DrawingPointI{7, 8}));
    copy->m_handles[2] = 0.9f;
    EXPECT_EQ(g.m_handles[2], 0.5f);
    CPolygonInstructions p;
    p.m_points = {{0.1f, 0.1f}};
    auto pc = std::static_pointer_cast<CPolygonInstructions>(p.Clone());
    pc->m_points[0].x = 0.7f;
    EXPECT_EQ(p.m_points[0].x, 0.1f);
}

TEST(DrawingRecords, AirbrushModes) {
    struct Case {
        int mode;
        bool repair;
        const char* name;
        int stored, param1, param2;
    } cases[] = {
        {0, false, "Brush", 0, 3, 0},      {1, false, "Lighten", 1, 11, 0},       {4, false, "Color Change", 4, 11, 22},
        {5, false, "Sharpen", 5, 3, 0},     {7, false, "Brush", 7, 3, 0},          {8, true, "Clone", 8, 4, 0},
        {9, true, "Heal", 9, 4, 0},         {12, false, "Pencil", 0, 3, 0},        {13, false, "Airbrush", 18, 3, 0},
        {14, false, "Eraser", 0, 3, 0},     {15, false, "Brush", 15, 3, 0},        {17, true, "Heal", 17, 4, 0},
    };
    for (const auto& c : cases) {
        auto r = MakeAirbrushRecord(c.mode, 11, 22, {0.1f, 0.2f}, {0.3f, 0.4f});
        ASSERT_TRUE(r);
        auto* repair = dynamic_cast<CRepairToolInstructions*>(r.get());
        EXPECT_EQ(repair != nullptr, c.repair) << c.mode;
        EXPECT_EQ(r->GetDisplayName(), c.name) << c.mode;
        EXPECT_EQ(r->m_brushMode, c.stored) << c.mode;
        EXPECT_EQ(r->m_modeParam1, c.param1) << c.mode;
        EXPECT_EQ(r->m_modeParam2, c.param2) << c.mode;
        if (repair) {
            EXPECT_EQ(repair->m_anchorB, (DrawingPointF{0.3f, 0.4f}));
        }
    }
}

// ---- replay ----

using gfx::draw::Brush;
using gfx::draw::Canvas;

gfx::ColorF Colour(uint32_t colorref, int opacity) {
    return {float(colorref & 0xFF) / 255, float((colorref >> 8) & 0xFF) / 255, float((colorref >> 16) & 0xFF) / 255,
            float(opacity) / 100};
}
gfx::Point2F Pixel(DrawingPointF p, int w, int h) {
    return {float(int(float(w) * p.x + 0.5f)), float(int(float(h) * p.y + 0.5f))};
}

// A small replay of the records that this test draws: every position goes
// through the pixel rule, so what the text keeps decides the pixels.
void Replay(const DrawingInstruction& r, Canvas& canvas, int w, int h) {
    if (auto* line = dynamic_cast<const CLineInstructions*>(&r)) {
        canvas.DrawLine(Pixel({line->m_corners[0], line->m_corners[1]}, w, h),
                        Pixel({line->m_corners[2], line->m_corners[3]}, w, h),
                        Brush::Solid(Colour(line->m_color, line->m_opacity)), line->m_penWidth);
    } else if (auto* rect = dynamic_cast<const CRectangleInstructions*>(&r)) {
        const auto a = Pixel({rect->m_corners[0], rect->m_corners[1]}, w, h);
        const auto b = Pixel({rect->m_corners[2], rect->m_corners[3]}, w, h);
        const gfx::RectF box{a.x, a.y, b.x, b.y};
        if (rect->m_filled) canvas.FillRectangle(box, Brush::Solid(Colour(rect->m_fillColor, rect->m_opacity)));
        canvas.DrawRectangle(box, Brush::Solid(Colour(rect->m_color, rect->m_opacity)), rect->m_penWidth);
    } else if (auto* ell = dynamic_cast<const CEllipseInstructions*>(&r)) {
        const auto a = Pixel({ell->m_corners[0], ell->m_corners[1]}, w, h);
        const auto b = Pixel({ell->m_corners[2], ell->m_corners[3]}, w, h);
        canvas.DrawEllipse({(a.x + b.x) / 2, (a.y + b.y) / 2}, (b.x - a.x) / 2, (b.y - a.y) / 2,
                           Brush::Solid(Colour(ell->m_color, ell->m_opacity)), ell->m_penWidth);
    } else if (auto* poly = dynamic_cast<const CPolygonInstructions*>(&r)) {
        gfx::draw::Path path;
        for (size_t i = 0; i < poly->m_points.size(); ++i) {
            const auto p = Pixel(poly->m_points[i], w, h);
            if (i == 0) path.MoveTo(p);
            else path.LineTo(p);
        }
        path.Close();
        canvas.FillPath(path, Brush::Solid(Colour(poly->m_fillColor, poly->m_opacity)));
    } else if (auto* curve = dynamic_cast<const CBezierInstructions*>(&r)) {
        gfx::draw::Path path;
        path.MoveTo(Pixel(curve->m_points[0], w, h));
        path.BezierTo(Pixel(curve->m_points[1], w, h), Pixel(curve->m_points[2], w, h), Pixel(curve->m_points[3], w, h));
        canvas.DrawPath(path, Brush::Solid(Colour(curve->m_color, curve->m_opacity)), curve->m_penWidth);
    } else if (auto* air = dynamic_cast<const CAirbrushInstructions*>(&r)) {
        gfx::draw::Path path;
        for (size_t i = 0; i < air->m_points.size(); ++i) {
            const auto p = Pixel(air->m_points[i], w, h);
            if (i == 0) path.MoveTo(p);
            else path.LineTo(p);
        }
        const float nib = float(int(float(w + h) * air->m_nibSize + 0.5f));
        canvas.DrawPath(path, Brush::Solid(Colour(air->m_color, air->m_opacity)), nib);
    } else if (auto* grad = dynamic_cast<const CGradientInstructions*>(&r)) {
        const auto a = Pixel({grad->m_handles[0], grad->m_handles[1]}, w, h);
        const auto b = Pixel({grad->m_handles[2], grad->m_handles[3]}, w, h);
        canvas.FillRectangle({0, 0, float(w), float(h) / 3},
                             Brush::Linear(a, b, {{0, Colour(grad->m_foreColor, grad->m_opacity)},
                                                  {1, Colour(grad->m_backColor, grad->m_opacity)}}));
    } else if (auto* fill = dynamic_cast<const CFillInstructions*>(&r)) {
        const auto s = Pixel(fill->m_seed, w, h);
        canvas.FillRectangle({s.x, s.y, s.x + 9, s.y + 9}, Brush::Solid(Colour(fill->m_color, fill->m_opacity)));
    }
}

gfx::BitmapPtr DrawAll(const std::vector<std::shared_ptr<DrawingInstruction>>& list, int w, int h) {
    auto bitmap = gfx::Bitmap::Create({uint32_t(w), uint32_t(h)},
                                      {gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied});
    auto canvas = Canvas::Create(bitmap);
    canvas->Clear({1, 1, 1, 1});
    for (const auto& r : list) Replay(*r, *canvas, w, h);
    canvas->Flush();
    return bitmap;
}

TEST(DrawingRecords, ASavedListRedrawsTheSamePixels) {
    const int w = 301, h = 187;  // odd sizes: fractions that are not short decimals
    std::vector<std::shared_ptr<DrawingInstruction>> list;
    auto gradient = std::make_shared<CGradientInstructions>(0);
    gradient->m_handles[0] = 17.0f / w;
    gradient->m_handles[2] = 233.0f / w;
    gradient->m_foreColor = 0xFF0000;
    gradient->m_backColor = 0x00FFFF;
    gradient->m_opacity = 100;
    list.push_back(gradient);
    auto line = std::make_shared<CLineInstructions>();
    const float lc[4] = {3.0f / w, 150.0f / h, 290.0f / w, 61.0f / h};
    std::copy(lc, lc + 4, line->m_corners);
    line->m_color = 0x0000FF;
    line->m_opacity = 80;
    line->m_penWidth = 4.5f;
    list.push_back(line);
    auto rect = std::make_shared<CRectangleInstructions>();
    const float rc[4] = {40.0f / w, 70.0f / h, 123.0f / w, 171.0f / h};
    std::copy(rc, rc + 4, rect->m_corners);
    rect->m_filled = 1;
    rect->m_fillColor = 0x40C040;
    rect->m_opacity = 70;
    rect->m_penWidth = 2;
    list.push_back(rect);
    auto ellipse = std::make_shared<CEllipseInstructions>();
    const float ec[4] = {150.0f / w, 90.0f / h, 280.0f / w, 180.0f / h};
    std::copy(ec, ec + 4, ellipse->m_corners);
    ellipse->m_color = 0x800080;
    ellipse->m_opacity = 100;
    ellipse->m_penWidth = 3;
    list.push_back(ellipse);
    auto polygon = std::make_shared<CPolygonInstructions>();
    polygon->m_points = {{200.0f / w, 20.0f / h}, {260.0f / w, 80.0f / h}, {190.0f / w, 110.0f / h}};
    polygon->m_pixelPoints = {{200, 20}, {260, 80}, {190, 110}};
    polygon->m_pointCount = 3;
    polygon->m_fillColor = 0x0080FF;
    list.push_back(polygon);
    auto curve = std::make_shared<CBezierInstructions>();
    curve->m_points[0] = {10.0f / w, 10.0f / h};
    curve->m_points[1] = {100.0f / w, 180.0f / h};
    curve->m_points[2] = {200.0f / w, -20.0f / h};
    curve->m_points[3] = {295.0f / w, 175.0f / h};
    curve->m_penWidth = 2.5f;
    curve->m_placedCount = 4;
    list.push_back(curve);
    auto air = std::make_shared<CAirbrushInstructions>();
    air->m_points = {{31.0f / w, 31.0f / h}, {77.0f / w, 45.0f / h}, {101.0f / w, 29.0f / h}};
    air->m_nibSize = 7.0f / (w + h);
    air->m_color = 0x202080;
    air->m_opacity = 90;
    list.push_back(air);
    auto fill = std::make_shared<CFillInstructions>();
    fill->m_seed = {250.0f / w, 150.0f / h};
    fill->m_color = 0x00C0C0;
    fill->m_opacity = 100;
    list.push_back(fill);

    const gfx::BitmapPtr before = DrawAll(list, w, h);

    // Saved one record a line, keyword first, and read back.
    const auto file = std::filesystem::temp_directory_path() / "tolvex_drawing_list.txt";
    {
        std::ofstream out(file);
        for (const auto& r : list) out << r->GetToolName() << '\t' << r->ToText() << '\n';
    }
    std::vector<std::shared_ptr<DrawingInstruction>> loaded;
    std::ifstream in(file);
    for (std::string row; std::getline(in, row);) {
        const size_t tab = row.find('\t');
        ASSERT_NE(tab, std::string::npos);
        auto r = CreateDrawingInstruction(row.substr(0, tab));
        ASSERT_TRUE(r) << row;
        ASSERT_EQ(r->FromText(row.substr(tab + 1)), 1) << row;
        loaded.push_back(r);
    }
    std::filesystem::remove(file);
    ASSERT_EQ(loaded.size(), list.size());
    const gfx::BitmapPtr after = DrawAll(loaded, w, h);
    int differing = 0;
    for (int y = 0; y < h; ++y)
        differing += std::memcmp(before->Data() + y * before->Stride(), after->Data() + y * after->Stride(),
                                 size_t(w) * 4) != 0;
    EXPECT_EQ(differing, 0);
}

}  // namespace
