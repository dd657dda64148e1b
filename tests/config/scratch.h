// Configuration tests read and write real files: each runs in its own
// scratch directory, which is the current directory while it runs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orn::test {

struct ScratchDir : ::testing::Test {
  void SetUp() override {
    old = std::filesystem::current_path();
    char tmpl[] = "/tmp/orn_cfg_XXXXXX";
    dir = ::mkdtemp(tmpl);
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  static void write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  std::filesystem::path old, dir;
};

}  // namespace orn::test
