/*
 * Reads bytes at an offset from memory or from an open file; at or past the end, both report
 * success and deliver nothing.
 */
#include "common/byte_source.h"

#include <algorithm>
#include <cstring>
#include <utility>

bool TMemoryByteSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& delivered) const
{
    delivered = 0;
    if (offset >= size_) return true;
    // Clamped to what remains: with size 10, offset 8 and count 4, 2 bytes are delivered.
    delivered = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset));
    if (delivered > 0) std::memcpy(buffer, data_ + offset, delivered);
    return true;
}

TFileByteSource::TFileByteSource(TFile file) : file_(std::move(file))
{
    // A file whose size cannot be read counts as closed, so every ReadAt on it fails.
    open_ = file_.IsOpen() && file_.GetSize(size_);
}

bool TFileByteSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& delivered) const
{
    delivered = 0;
    if (!open_) return false;
    if (offset >= size_) return true;
    return file_.Seek(offset) && file_.Read(buffer, count, delivered);
}
