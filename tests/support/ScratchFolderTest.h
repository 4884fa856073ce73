// A test fixture with a fresh folder of its own, removed after the test, for the files a test writes.
#ifndef PEMLO_TESTS_SUPPORT_SCRATCH_FOLDER_TEST_H
#define PEMLO_TESTS_SUPPORT_SCRATCH_FOLDER_TEST_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

class ScratchFolderTest : public testing::Test {
protected:
    // Named after the test and the process, so that tests run side by side (in
    // one suite, or by several builds on one machine) never share one.
    void SetUp() override
    {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        dir =
            std::filesystem::path(testing::TempDir()) / (std::string("pemlo_") + info->test_suite_name() +
                                                         "_" + info->name() + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }

    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes `text` as the file `name` in the folder, byte for byte; returns its path.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path dir;
};

#endif
