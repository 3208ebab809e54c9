#include "inspect/card_inspection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "cards/card_records.h"
#include "cards/category_scan.h"
#include "cards/date_code.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string statusText(std::int16_t status) {
  return "status " + std::to_string(status) +
         (status == kActiveStatus ? " (active)" : " (inactive)");
}

// text1 between bars, blanks included, so its width and trailing blanks can be seen.
std::string firstField(const CardBody& body, bool utf8) {
  std::span<const std::uint8_t> field = body.field(0);
  std::string_view text(reinterpret_cast<const char*>(field.data()), field.size());
  return "text1 |" + translateCp437(text, utf8) + "|";
}

// Lists records 2 onward of the file read with the given record length.
void listRecords(FileSystem& files, const std::string& fileName, int recordLength, bool utf8,
                 Inspection& inspection) {
  auto file = files.openRecordFile(fileName, recordLength);
  std::int64_t records = file->info().size / recordLength;
  NewRecordImage newImage{};
  OldRecordImage oldImage{};
  for (std::int64_t r = 1; r <= records; ++r) {
    auto n = static_cast<std::int32_t>(r);
    std::int16_t status = 0;
    std::string card;  // what follows the status on a card's line
    if (recordLength == kNewRecordLength) {
      file->read(n, newImage);
      NewCardRecord record = NewCardRecord::decode(newImage);
      status = record.status;
      card = describeDateCode(record.dateCode) + ", " + firstField(record.body, utf8);
    } else {
      file->read(n, oldImage);
      OldCardRecord record = OldCardRecord::decode(oldImage);
      status = record.status;
      card = firstField(record.body, utf8);
    }
    if (r == 1) {
      inspection.lines.push_back("  header count: " + std::to_string(status));
    } else {
      inspection.lines.push_back("  record " + std::to_string(r) + ": " + statusText(status) +
                                 ", " + card);
    }
  }
  file->close();
}

}  // namespace

Inspection inspectCategoryFile(FileSystem& files, const std::string& fileName, bool utf8) {
  Inspection inspection;
  const std::string name = withoutControlBytes(fileName);
  int recordLength = kOldRecordLength;
  try {
    CategoryStatus status = examineCategoryFile(files, fileName);
    inspection.valid = true;
    if (status.layout == CategoryLayout::kConverted) {
      recordLength = kNewRecordLength;
      inspection.lines.push_back(name + ": converted layout (602-byte records)");
    } else {
      inspection.oldActiveCount = status.activeCount;
      inspection.lines.push_back(name + ": old layout (594-byte records)");
    }
  } catch (const DataError& error) {
    // The records are still listed as the old layout, whole ones only, to show what is there.
    inspection.lines.push_back(name + ": invalid: " + withoutControlBytes(error.problem()));
  } catch (const OsError& error) {
    inspection.lines.push_back(name + ": unreadable: " + withoutControlBytes(error.what()));
    return inspection;
  }
  try {
    listRecords(files, fileName, recordLength, utf8, inspection);
  } catch (const std::runtime_error& error) {
    inspection.valid = false;
    inspection.oldActiveCount.reset();
    inspection.lines.push_back("  " + withoutControlBytes(error.what()));
  }
  return inspection;
}

}  // namespace grt
