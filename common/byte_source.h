// What the checks read: the bytes of one object, read at any offset through
// whatever holds it open. The run opens each object once and both checks
// read it through the same source, so no check resolves a path again.
//
//   TMemoryByteSource source(bytes);                 // tests
//   TFileByteSource file(TFile::Open(path, ...));    // tools, native tests
//   source.ReadAt(0, buffer, 512, delivered);
//
// DataRanges tells where the data is: a sparse file's unallocated ranges
// read as zeros and need not be read at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/file.h"

struct TByteRange {
    std::uint64_t Offset = 0;
    std::uint64_t Length = 0;
    bool operator==(const TByteRange&) const = default;
};

class TByteSource {
public:
    virtual ~TByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to count bytes from offset. False on a read error, delivered
    // then holding what arrived before it; the end of the source is no
    // error: delivered is simply short (0 at or past the end).
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& delivered) const = 0;
    // The ranges that hold data, ascending, apart, within Size(); the bytes
    // outside them read as zeros. The whole source unless told otherwise.
    virtual std::vector<TByteRange> DataRanges() const { return {{0, Size()}}; }

    // True when exactly count bytes were read from offset.
    bool ReadExactAt(std::uint64_t offset, void* buffer, std::size_t count) const
    {
        std::size_t delivered = 0;
        return ReadAt(offset, buffer, count, delivered) && delivered == count;
    }
};

// Bytes in memory, which must outlive the source.
class TMemoryByteSource final : public TByteSource {
public:
    TMemoryByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit TMemoryByteSource(const std::vector<std::uint8_t>& bytes) : TMemoryByteSource(bytes.data(), bytes.size()) {}
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& delivered) const override;

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// An open file, read through its handle; its size is read once, when the
// source is made.
class TFileByteSource final : public TByteSource {
public:
    explicit TFileByteSource(TFile file);
    bool IsOpen() const { return open_; }
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& delivered) const override;

private:
    mutable TFile file_;  // reading moves its position, which no caller sees
    std::uint64_t size_ = 0;
    bool open_ = false;
};
