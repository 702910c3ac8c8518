// Shared helpers for the engine's tests: a private temporary folder per test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/system/testing/temp_dir.h"
#include "platform/xbase/data4.h"

namespace xbase::test {

// A fresh folder under $TOLVEX_TEST_TMP (or the system temporary folder),
// removed afterwards.
class TempDir : public sys::testing::TempDir {
public:
    TempDir() : sys::testing::TempDir("xbase"), path_(string()) {}
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class XbaseTest : public ::testing::Test {
protected:
    TempDir dir;
    Code4 code;
    std::string path(const std::string& name) const { return dir.file(name); }
};

// Reads a whole file.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace xbase::test
