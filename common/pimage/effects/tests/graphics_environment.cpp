// The effects run blurs of 32-bit pictures through the graphics layer, as
// the program does once it has started its graphics manager.
#include <gtest/gtest.h>

#include "common/pimage/gpu/direct2d_context_wrapper.h"

namespace {

class GraphicsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { pgpu::InitDirect2DManager(); }
};

const auto* const g_graphics = ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment);

}  // namespace
