/*
 * Builds the one table of card files that every reader must judge alike. Each case is a file of
 * bytes with either the layout it is in and what the downgrade gives back, or the two texts a
 * reader gives when it refuses the file. Files come from the card fixtures and are then changed a
 * few bytes at a time by the helpers here, so each case differs from a valid file in one chosen
 * way. The byte counts quoted in the texts follow from the record lengths: three 602-byte records
 * make 1806 bytes, which is not a whole number of 594-byte records.
 */
#include "support/new_layout_cases.h"

#include <algorithm>

namespace grt::test {

namespace {

using Layout = NewLayoutCase::Layout;

// Appends the tail to a copy of the file. The cases use it to tear a file: 24 bytes behind three
// 594-byte records give 1806 bytes, which is exactly three 602-byte records.
Bytes joined(Bytes file, const Bytes& tail) {
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

// The file with its header's date code set to these eight bytes.
Bytes withHeaderDate(Bytes file, std::uint8_t byte) {
  // The date code starts two bytes into the header, so bytes 2 to 9 are overwritten. The file must
  // hold at least ten bytes.
  std::fill_n(file.begin() + 2, 8, byte);
  return file;
}

// An old file whose header's text is not blank but zero bytes, as some other program may leave
// it: the new reading then gets past the header's date code.
Bytes withZeroHeaderText(Bytes file) {
  // Starts at the same offset as the date code, so the eight date bytes are zeroed along with the
  // text that follows them, for one card body's length.
  std::fill_n(file.begin() + 2, kCardBodyLength, 0);
  return file;
}

}  // namespace

std::vector<NewLayoutCase> newLayoutCases() {
  // a, b and c are active cards whose date codes follow one another, so the downgrade's result can
  // be checked in order. deleted is made with 0 where they have 1, and serves as the inactive
  // record.
  const NewCardRecord a = newCard(1, 900310140509, "a");
  const NewCardRecord b = newCard(1, 900310140510, "b");
  const NewCardRecord c = newCard(1, 900310140511, "c");
  const NewCardRecord deleted = newCard(0, 900310140512, "deleted");
  // Shared by the torn old files: three 602-byte records, 1806 bytes, which the upgrade cannot
  // split into 594-byte ones, so its text begins with this and then gives the 602-byte reading.
  const std::string twoCardsTorn = "is not a whole number of 594-byte records (1806 bytes)";

  // A valid old file of 300 cards: 301 records of 594 bytes are 297 of 602.
  const Bytes old300 = oldCategoryFile(300, std::vector<OldCardRecord>(300, oldCard(1, "x")));
  // An old file of 300 inactive records counting none, with zero bytes behind its count: it reads
  // as a new file that counts no card, too.
  const Bytes both =
      withZeroHeaderText(oldCategoryFile(0, std::vector<OldCardRecord>(300, oldCard(0, "x"))));
  // The same text in both directions, since neither record length tells such a file apart and
  // every reader must refuse it.
  const std::string bothProblem =
      "reads as both an old and a converted card file; it is left alone";

  // The cases up to the valid old file name a layout the readers accept. From the torn old file
  // on, layout stays kNone and each case carries the downgrade's and the upgrade's refusal texts
  // instead.
  std::vector<NewLayoutCase> cases = {
      {.what = "as the upgrade writes it",
       .file = convertedCategoryFile({a, b}),
       .layout = Layout::kNew,
       .asConverted = true,
       .back = {oldCard(1, "a"), oldCard(1, "b")}},
      {.what = "a header alone",
       .file = convertedCategoryFile({}),
       .layout = Layout::kNew,
       .asConverted = true},
      {.what = "a card the door made inactive",
       .file = newCategoryFile(2, {a, deleted, c}),
       .layout = Layout::kNew,
       .inactiveRecords = 1,
       .back = {oldCard(1, "a"), oldCard(1, "c")}},
      {.what = "inactive records of every status, no card left",
       .file = newCategoryFile(0, {newCard(0, 0, ""), newCard(2, -1, ""), newCard(-1, 1e300, "")}),
       .layout = Layout::kNew,
       .inactiveRecords = 3},
      {.what = "a header text the door wrote",
       .file =
           [&] {
             Bytes file = newCategoryFile(1, {a});
             // Twenty 'H' bytes from offset 10, just past the eight-byte date code, which stays
             // zero, so the file must still read as the new layout.
             std::fill_n(file.begin() + 10, 20, 'H');
             return file;
           }(),
       .layout = Layout::kNew,
       .back = {oldCard(1, "a")}},
      {.what = "an active card behind the count, shown but not carried",
       .file = newCategoryFile(1, {a, deleted, b}),
       .layout = Layout::kNew,
       .inactiveRecords = 1,
       .uncountedCards = 1,
       .back = {oldCard(1, "a")}},
      {.what = "a card behind the count needs no valid date code",
       .file = newCategoryFile(1, {a, newCard(1, 161231235960, "late")}),
       .layout = Layout::kNew,
       .uncountedCards = 1,
       .back = {oldCard(1, "a")}},
      {.what = "a valid old file of 301 records",
       .file = old300,
       .layout = Layout::kOld,
       .uncountedCards = 0},

      {.what = "a torn old file, whole 602-byte records",
       .file = joined(oldCategoryFile(2, {oldCard(1, "a"), oldCard(1, "b")}), Bytes(24, 'x')),
       .downgradeProblem = "has a header (record 1) whose date code is not eight zero bytes",
       .upgradeProblem = twoCardsTorn +
                         "; read as 602-byte records, it has a header (record 1) whose date "
                         "code is not eight zero bytes"},
      {.what = "a torn old file whose header's text is zero bytes",
       .file = joined(withZeroHeaderText(oldCategoryFile(2, {oldCard(1, "a"), oldCard(1, "b")})),
                      Bytes(24, 'x')),
       .downgradeProblem = "counts 2 active cards but holds only 0",
       .upgradeProblem =
           twoCardsTorn + "; read as 602-byte records, it counts 2 active cards but holds only 0"},
      {.what = "a count beyond the cards",
       .file = newCategoryFile(3, {a, deleted, b}),
       .downgradeProblem = "counts 3 active cards but holds only 2",
       .upgradeProblem = "is not a whole number of 594-byte records (2408 bytes); read as "
                         "602-byte records, it counts 3 active cards but holds only 2"},
      {.what = "a count that wrapped",
       .file = newCategoryFile(-32768, {a}),
       .downgradeProblem = "has a negative card count (-32768)",
       .upgradeProblem = "is not a whole number of 594-byte records (1204 bytes); read as "
                         "602-byte records, it has a negative card count (-32768)"},
      {.what = "a counted card whose code is no date: a leap second",
       .file = newCategoryFile(2, {a, newCard(1, 161231235960, "leap")}),
       .downgradeProblem = "holds in record 3, a card it counts, date code 161231235960 (not a "
                           "valid date)",
       .upgradeProblem = "is not a whole number of 594-byte records (1806 bytes); read as "
                         "602-byte records, it holds in record 3, a card it counts, date code "
                         "161231235960 (not a valid date)"},
      {.what = "a header with a date code",
       .file = withHeaderDate(convertedCategoryFile({a}), 0x01),
       .downgradeProblem = "has a header (record 1) whose date code is not eight zero bytes",
       .upgradeProblem = "is not a whole number of 594-byte records (1204 bytes); read as "
                         "602-byte records, it has a header (record 1) whose date code is not "
                         "eight zero bytes"},
      {.what = "a torn new file",
       .file = joined(convertedCategoryFile({a}), Bytes(100, ' ')),
       .downgradeProblem = "is not a whole number of 602-byte records (1304 bytes)",
       .upgradeProblem = "is not a whole number of 594-byte records (1304 bytes)"},
      {.what = "shorter than a header",
       .file = Bytes(10, 0),
       .downgradeProblem = "is shorter than one 602-byte record (10 bytes)",
       .upgradeProblem = "is shorter than one 594-byte record (10 bytes)"},
      {.what = "whole records of both lengths, in both layouts",
       .file = both,
       .downgradeProblem = bothProblem,
       .upgradeProblem = bothProblem},
  };
  return cases;
}

}  // namespace grt::test
