// The process-wide bitmap factory the raw filters allocate from, made once
// for the whole test program.
#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_factory.h"

namespace {

class RawTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { CreateDIBFactory(); }
    void TearDown() override { DestroyDIBFactory(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RawTestEnvironment);

}  // namespace
