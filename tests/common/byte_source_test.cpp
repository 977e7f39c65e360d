/*
 * Tests that a memory source and a file source holding the same ten bytes give the same size, data
 * ranges, offset reads and exact reads, and that a file that did not open fails its reads. It also
 * tests that object paths gain the extended-length prefix only when they are full paths, and that
 * a child path joins both spellings.
 */
#include "common/byte_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "common/object_path.h"

namespace {

const std::vector<std::uint8_t> kBytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

struct TReadCase {
  std::uint64_t Offset;
  std::size_t Count;
  std::vector<std::uint8_t> Expected;
};

// Each of these reads succeeds: a full one, a short one at the end, ones at and past the end that
// deliver nothing, and a zero count.
const TReadCase kReadCases[] = {
    {0, 4, {1, 2, 3, 4}}, {8, 4, {9, 10}}, // short at the end
    {10, 4, {}},                           // at the end
    {400, 4, {}},                          // past it
    {3, 0, {}},
};

std::vector<std::uint8_t> ReadFrom(const TByteSource &source,
                                   const TReadCase &c) {
  // Unwritten bytes show up as 0xEE. A delivered count above Count gives an empty result, so a
  // read cannot pass by claiming more than it was asked. For example, offset 8 with count 4
  // delivers 2, giving {9, 10}.
  std::vector<std::uint8_t> buffer(c.Count + 1, 0xEE);
  std::size_t delivered = 99;
  EXPECT_TRUE(source.ReadAt(c.Offset, buffer.data(), c.Count, delivered));
  buffer.resize(delivered <= c.Count ? delivered : 0);
  return buffer;
}

TEST(ByteSource, MemoryAndFileSourcesReadAlike) {
  const auto path =
      std::filesystem::temp_directory_path() / "purvane_byte_source_test.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(kBytes.data()),
              static_cast<std::streamsize>(kBytes.size()));
  }
  const TMemoryByteSource memory(kBytes);
  {
    const TFileByteSource file(
        TFile::Open(path.string(), TFile::TAccess::Read));
    ASSERT_TRUE(file.IsOpen());
    for (const TByteSource *source :
         {static_cast<const TByteSource *>(&memory),
          static_cast<const TByteSource *>(&file)}) {
      EXPECT_EQ(source->Size(), kBytes.size());
      EXPECT_EQ(source->DataRanges(),
                (std::vector<TByteRange>{{0, kBytes.size()}}));
      for (const TReadCase &c : kReadCases)
        EXPECT_EQ(ReadFrom(*source, c), c.Expected) << "offset " << c.Offset;
      std::uint8_t four[4];
      // Bytes 6 to 9 exist, so this read succeeds. From offset 7 only three bytes remain, so the
      // next exact read of four fails.
      EXPECT_TRUE(source->ReadExactAt(6, four, 4));
      EXPECT_FALSE(source->ReadExactAt(7, four, 4));
    }
  } // the file closed before it goes
  std::filesystem::remove(path);
}

TEST(ByteSource, FileThatDidNotOpenFailsEveryRead) {
  const TFileByteSource missing(
      TFile::Open("/nonexistent/purvane/none.bin", TFile::TAccess::Read));
  EXPECT_FALSE(missing.IsOpen());
  std::uint8_t byte;
  std::size_t delivered = 0;
  EXPECT_FALSE(missing.ReadAt(0, &byte, 1, delivered));
}

#ifdef _WIN32
// Drive paths and UNC paths (as \\?\UNC\) get the prefix. Prefixed, device, drive-relative,
// relative and empty paths are returned as they are.
TEST(ObjectPath, ExtendedLengthPathPrefixesOnlyFullPaths) {
  const struct {
    const wchar_t *Path;
    const wchar_t *Expected;
  } cases[] = {
      {L"C:\\a\\b.exe", L"\\\\?\\C:\\a\\b.exe"},
      {L"d:\\nul.exe", L"\\\\?\\d:\\nul.exe"},
      {L"\\\\host\\share\\a", L"\\\\?\\UNC\\host\\share\\a"},
      {L"\\\\?\\C:\\a", L"\\\\?\\C:\\a"},
      {L"\\\\.\\PhysicalDrive0", L"\\\\.\\PhysicalDrive0"},
      {L"C:a.exe", L"C:a.exe"},
      {L"a\\b", L"a\\b"},
      {L"", L""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ExtendedLengthPath(c.Path), c.Expected);
}
#endif

TEST(ObjectPath, ChildPathJoinsBothSpellings) {
  // ChildPath appends each spelling of the name to the matching spelling of the folder.
  const TObjectPath folder{"C:\\DOCUME~1\\", L"C:\\Documents\\"};
  EXPECT_EQ(ChildPath(folder, "A.EXE", L"a.exe"),
            (TObjectPath{"C:\\DOCUME~1\\A.EXE", L"C:\\Documents\\a.exe"}));
}

} // namespace
