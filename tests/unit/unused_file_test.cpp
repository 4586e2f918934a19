// New files at names nothing stood at: whatever another program or user put at a name first is
// left as it was, and a name that cannot be foreseen is found even when every numbered one is
// taken.
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "core/platform/file_paths.h"
#include "support/scratch_folder.h"
#include "support/upload_files.h"

namespace doraviz {
namespace {

using test::ReadBytes;
using test::ScratchFolder;
using test::Utf8Path;
using test::WriteBytes;

// Makes the file at `path` with CreateUnusedFile, writes "new" into it and returns the name it got.
std::string MadeAt(const std::string& path) {
  std::string chosen, failure;
  std::FILE* file = CreateUnusedFile(path, &chosen, &failure);
  EXPECT_NE(file, nullptr) << failure;
  if (!file) return "";
  std::fputs("new", file);
  std::fclose(file);
  return chosen;
}

TEST(UnusedFile, WhateverStandsAtANameIsLeftAsItWas) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/board.trace";
  EXPECT_EQ(MadeAt(path), path);
  EXPECT_EQ(ReadBytes(path), "new");

  WriteBytes(folder.path() + "/other.trace", "old");
  std::filesystem::create_directory(Utf8Path(folder.path() + "/other-2.trace"));
#ifndef _WIN32
  // A link to nothing, and a FIFO that nobody reads: neither followed nor waited on.
  const std::string missing = folder.path() + "/missing";
  ASSERT_EQ(symlink(missing.c_str(), (folder.path() + "/other-3.trace").c_str()), 0);
  ASSERT_EQ(mkfifo((folder.path() + "/other-4.trace").c_str(), 0600), 0);
  const std::string expected = folder.path() + "/other-5.trace";
#else
  const std::string expected = folder.path() + "/other-3.trace";
#endif
  EXPECT_EQ(MadeAt(folder.path() + "/other.trace"), expected);
  EXPECT_EQ(ReadBytes(folder.path() + "/other.trace"), "old");
  EXPECT_EQ(ReadBytes(expected), "new");
#ifndef _WIN32
  struct stat left {};
  EXPECT_NE(lstat(missing.c_str(), &left), 0) << "a file was made where the link points";
#endif
}

TEST(UnusedFile, EveryNumberedNameTakenGivesANameNobodyForesaw) {
  ScratchFolder folder;
  const std::string path = folder.path() + "/board.trace";
  WriteBytes(path, "old");
  for (int n = 2; n <= 99; ++n) WriteBytes(NumberedPath(path, std::to_string(n)), "old");
  const std::string chosen = MadeAt(path);
  const std::string name = chosen.substr(folder.path().size() + 1);
  EXPECT_TRUE(std::regex_match(name, std::regex("board-[a-z0-9]{8}\\.trace"))) << name;
  EXPECT_EQ(ReadBytes(chosen), "new");
  EXPECT_EQ(ReadBytes(NumberedPath(path, "99")), "old");
}

TEST(UnusedFile, AFolderThatIsMissingSaysWhy) {
  ScratchFolder folder;
  std::string chosen, failure;
  EXPECT_EQ(CreateUnusedFile(folder.path() + "/missing/board.trace", &chosen, &failure), nullptr);
  EXPECT_EQ(chosen, folder.path() + "/missing/board.trace");
  EXPECT_FALSE(failure.empty());
}

TEST(NumberedPathName, NumberGoesBeforeTheLastPartsExtension) {
  EXPECT_EQ(NumberedPath("/a/b.trace", "2"), "/a/b-2.trace");
  EXPECT_EQ(NumberedPath("/a.d/name", "2"), "/a.d/name-2");
  EXPECT_EQ(NumberedPath("C:\\a.d\\name", "3"), "C:\\a.d\\name-3");
}

}  // namespace
}  // namespace doraviz
