#pragma once

// What a conversion read of a category file, kept as a digest of every byte, so that the file read
// again whole just before its replacement takes its name can be compared with it. A size and a
// modification time miss a card edited in place in the same second as the file's last change (a
// share gives whole seconds); its bytes do not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files.h"

namespace grt {

// XXH64 with seed 0, fed in pieces of any length: fast enough to add nothing one can see to a read
// from the page cache, and any change of a byte changes it but by a one-in-2^64 chance. It is no
// defence against someone who crafts a file to match: the door writes cards, it does not forge.
class ByteDigest {
 public:
  void add(std::span<const std::uint8_t> bytes);
  std::uint64_t value() const;

 private:
  static constexpr std::size_t kStripeLength = 32;  // a 64-bit word for each of the four lanes

  void addStripes(const std::uint8_t* stripes, std::size_t count);

  std::array<std::uint64_t, 4> lanes_ = initialLanes();
  std::array<std::uint8_t, kStripeLength> pending_{};  // the start of a stripe not yet added
  std::size_t pendingLength_ = 0;
  std::uint64_t length_ = 0;

  static std::array<std::uint64_t, 4> initialLanes();
};

// A record file read through this passes on what the file gives and adds each record to a digest
// the first time it is read, in the order of the file: a record read beyond the next one in turn
// first has those between added, read here; a record read again adds nothing. wholeFileDigest then
// adds the rest of the file, so the digest covers every byte, each as it was first read.
class DigestedRecordFile : public RecordFile {
 public:
  DigestedRecordFile(RecordFile& file, int recordLength);

  // The digest of the file's `size` bytes: what was read through this, then the rest, read now.
  // Throws DataError when the file ends before `size` bytes (it was cut short meanwhile), OsError
  // when the system fails. Reading on through this after it is asked gives another digest.
  std::uint64_t wholeFileDigest(std::int64_t size);

  const std::string& name() const override { return file_.name(); }
  FileInfo info() override { return file_.info(); }
  void read(std::int32_t n, std::span<std::uint8_t> record) override;
  void write(std::int32_t n, std::span<const std::uint8_t> record) override {
    file_.write(n, record);
  }
  void sync() override { file_.sync(); }
  void close() override { file_.close(); }
  std::vector<ExtendedAttribute> extendedAttributes() override {
    return file_.extendedAttributes();
  }
  void setExtendedAttributes(const std::vector<ExtendedAttribute>& attributes) override {
    file_.setExtendedAttributes(attributes);
  }
  std::unique_ptr<RecordFile> withRecordLength(int recordLength) override {
    return file_.withRecordLength(recordLength);
  }
  FileFlags flags() override { return file_.flags(); }
  void setKeptFlags(std::uint32_t kept) override { file_.setKeptFlags(kept); }

 private:
  // Reads records from the next in turn up to and not including record n, adding each.
  void addRecordsBefore(std::int32_t n);

  RecordFile& file_;
  int recordLength_;
  std::vector<std::uint8_t> record_;  // one record read here
  std::int32_t next_ = 1;             // the first record not yet in the digest
  ByteDigest digest_;
};

}  // namespace grt
