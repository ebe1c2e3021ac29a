// Test support: a fresh folder for each test, removed with all it holds
// after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace mobrelva::testing {

class ScratchFolderTest : public ::testing::Test {
public:
    void SetUp() override {
        char name[] = "/tmp/mobrelva_test_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // A name inside the folder.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

}  // namespace mobrelva::testing
