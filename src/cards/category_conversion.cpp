#include "cards/category_conversion.h"

#include <memory>

#include "cards/card_records.h"
#include "platform/os_error.h"

namespace grt {

namespace {

void closeQuietly(std::unique_ptr<RecordFile>& file) {
  if (!file) return;
  try {
    file->close();
  } catch (const OsError&) {
    // Already failing: the first error is the one worth reporting.
  }
  file.reset();
}

void removeQuietly(FileSystem& files, const std::string& name) {
  try {
    if (files.exists(name)) files.remove(name);
  } catch (const OsError&) {
    // The run reports the first failure; a leftover temporary file is removed by the next run.
  }
}

// Writes the header and the first activeCount active cards of the old file, in their order.
void copyActiveCards(RecordFile& input, RecordFile& output, Clock& clock,
                     std::int32_t activeCount) {
  output.write(1, HeaderRecord{static_cast<std::int16_t>(activeCount)}.encodeNew());

  std::int32_t inputRecordNumber = 1;  // the header, which is not read again
  std::int32_t cardsWritten = 0;
  OldRecordImage image{};
  while (cardsWritten < activeCount) {
    ++inputRecordNumber;
    input.read(inputRecordNumber, image);
    OldCardRecord card = OldCardRecord::decode(image);
    if (card.status != kActiveStatus) continue;

    ++cardsWritten;
    ClockReading stamp = waitForNextSecond(clock);
    NewCardRecord converted{card.status, makeDateCode(stamp.dateText, stamp.timeText), card.body};
    output.write(cardsWritten + 1, converted.encode());
  }
}

}  // namespace

ClockReading waitForNextSecond(Clock& clock) {
  std::string first = clock.now().timeText;
  for (;;) {
    clock.sleepUntilNextSecond();
    ClockReading reading = clock.now();
    if (reading.timeText != first) return reading;
  }
}

double makeDateCode(const std::string& dateText, const std::string& timeText) {
  std::string digits = dateText.substr(8, 2) + dateText.substr(0, 2) + dateText.substr(3, 2) +
                       timeText.substr(0, 2) + timeText.substr(3, 2) + timeText.substr(6, 2);
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return static_cast<double>(value);
}

void convertCategory(FileSystem& files, Clock& clock, int k, std::int32_t activeCount) {
  const std::string fileName = categoryFileName(k);
  std::unique_ptr<RecordFile> input;
  std::unique_ptr<RecordFile> output;
  try {
    // A temporary file left by an interrupted run is never reused: its old tail would survive
    // behind the new records.
    if (files.exists(kTempFileName)) files.remove(kTempFileName);
    input = files.openRecordFile(fileName, kOldRecordLength);
    output = files.createRecordFile(kTempFileName, kNewRecordLength, input->info().permissions);

    copyActiveCards(*input, *output, clock, activeCount);

    output->sync();
    input->close();
    input.reset();
    output->close();
    output.reset();

    // rename replaces the old file in one step.
    files.rename(kTempFileName, fileName);
  } catch (...) {
    closeQuietly(input);
    closeQuietly(output);
    removeQuietly(files, kTempFileName);
    throw;
  }
  // Syncing the directory makes the rename durable. Its failure cannot undo the rename, and the
  // caller must not report the category as untouched.
  try {
    files.syncDirectory(".");
  } catch (const OsError& error) {
    throw ReplacedButNotSynced(error);
  }
}

}  // namespace grt
