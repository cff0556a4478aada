// The fixtures of the family's run tests: the files of the data folder
// beside runs/ (../data), which the R scripts in ../r read too.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

// The whole file; empty (and a failed expectation) when it cannot be read.
inline std::string ReadFixture(const char* name)
{
    std::string folder = QV_TEST_DATA_DIR;
    folder.erase(folder.rfind("/runs/data"));
    std::ifstream in(folder + "/data/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
