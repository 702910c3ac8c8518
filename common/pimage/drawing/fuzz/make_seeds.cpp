// Writes the seed files of the drawing-record fuzzer, one record a file in
// the fuzzer's form (the keyword, a line break, the record's text): every
// keyword's record as it is made, and strokes and shapes with points.
//
//   drawing_fuzz_seeds <folder>
#include <memory>
#include <string>

#include "common/pimage/drawing/drawing_instruction.h"
#include "common/pimage/drawing/shape_instructions.h"
#include "common/pimage/drawing/stroke_instructions.h"
#include "platform/system/testing/seed_folder.h"

namespace {

bool Save(const std::string& folder, const std::string& name, const DrawingInstruction& record) {
    return sys::testing::WriteSeed(folder, name, record.GetToolName() + '\n' + record.ToText());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = sys::testing::SeedFolder(argc, argv);
    if (folder.empty()) return 2;
    bool ok = true;
    int n = 0;
    for (const char* keyword : {kToolGradient, kToolRadialGradient, kToolAirbrush, kToolRepair, kToolFill, kToolLine,
                                kToolRectangle, kToolEllipse, kToolPolygon, kToolCurve}) {
        const std::shared_ptr<DrawingInstruction> record = CreateDrawingInstruction(keyword);
        ok = ok && record && Save(folder, "record" + std::to_string(n++) + ".txt", *record);
    }
    CAirbrushInstructions stroke;
    stroke.m_points = {{0.1f, 0.2f}, {0.3f, 0.25f}, {0.5f, 0.4f}};
    stroke.m_feather = 0.3f;
    CRepairToolInstructions repair;
    repair.m_points = {{0.6f, 0.6f}, {0.62f, 0.61f}};
    CPolygonInstructions polygon;
    polygon.m_pointCount = 3;
    polygon.m_pixelPoints = {{1, 2}, {3, 4}, {5, 6}};
    polygon.m_points = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    polygon.m_filled = 1;
    CBezierInstructions curve;
    curve.m_placedCount = 4;
    curve.m_points[2] = {0.25f, 0.75f};
    ok = ok && Save(folder, "airbrush-stroke.txt", stroke) && Save(folder, "repair-stroke.txt", repair) &&
         Save(folder, "polygon.txt", polygon) && Save(folder, "curve.txt", curve);
    return ok ? 0 : 1;
}
