// Fixture for tests that make bitmaps: the process-wide bitmap factory is
// created before each test and destroyed after it.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "common/pimage/bitmap/dib_factory.h"

namespace dib_test {

class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        factory = GetDIBFactory();
    }
    void TearDown() override {
        factory.reset();
        DestroyDIBFactory();
    }
    std::shared_ptr<CDIBFactory> factory;
};

}  // namespace dib_test
