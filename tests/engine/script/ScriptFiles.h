/*
 * Creates a file holding given bytes in the test temporary directory for the current test and
 * deletes it when the object is destroyed, so readers can be pointed at real files. Copying is
 * deleted, so each file has only one owner to remove it.
 */
#pragma once
// A script file written for one test, removed again at the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string_view>

namespace orv::script::testing {

class ScriptFile {
  public:
    explicit ScriptFile(std::string_view content) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                           std::to_string(counter()++) + "_pxtel.txt";
        // Parameterised test names contain '/', which would place the file in a subdirectory that
        // does not exist.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::path(::testing::TempDir()) / name;
        std::ofstream(path_, std::ios::binary)
            .write(content.data(), std::streamsize(content.size()));
    }
    ~ScriptFile() { std::filesystem::remove(path_); }
    ScriptFile(const ScriptFile&) = delete;
    ScriptFile& operator=(const ScriptFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    static std::filesystem::path missing() {
        return std::filesystem::path(::testing::TempDir()) / "no-such-dir" / "pxtel.txt";
    }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::filesystem::path path_;
};

}  // namespace orv::script::testing
