#pragma once

// Files in and out of the new layout, as every reader of a card file must judge them alike: the
// scans of both programs, the inspector and the downgrade. Each reader's test walks this one table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/card_fixtures.h"

namespace grt::test {

struct NewLayoutCase {
  std::string what{};
  Bytes file{};
  // The layout the file is in; nullopt when it is in neither, or in both.
  enum class Layout { kNone, kOld, kNew } layout = Layout::kNone;
  // A file in the new layout: exactly what the upgrade writes ("converted layout"), or as door 1.4
  // may leave it ("door 1.4 layout").
  bool asConverted = false;
  std::int32_t inactiveRecords = 0;  // records the door made inactive
  std::int32_t uncountedCards = 0;   // active cards behind the count
  // A file in the new layout: the downgrade's result, the header counting these cards.
  std::vector<OldCardRecord> back{};
  // A refused file: the reason, as the downgrade and as the upgrade and the inspector give it.
  std::string downgradeProblem{};
  std::string upgradeProblem{};
};

std::vector<NewLayoutCase> newLayoutCases();

}  // namespace grt::test
