#pragma once

// The whole run in this process over a door's database in a real directory, for the tests of a
// program that is not alone with its files: a fake clock, a console that draws nowhere, and a
// keyboard that answers the prompt after doing what the test asks while it waits.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "run/run_sequence.h"
#include "support/card_invariant.h"
#include "support/door_database.h"
#include "support/fake_clock.h"
#include "support/in_process_run.h"

namespace grt::test {

// Three categories: two with cards (one of them inactive), one counting none.
std::vector<CategoryFixture> sharedDatabase();

// The database, its files last written long ago, so that any write of the door shows in their
// modification time.
void writeOldDatabase(const TempDir& dir);

// A door of version 1.3 taking a card: the record behind the last one, then the header's count.
void doorTakesCard(const TempDir& dir, const std::string& name, const std::string& text);

using Outcome = RunOutcome;

// Runs the conversion in `dir` with `files`, answering P at the prompt after calling `atPrompt`.
Outcome runIn(const TempDir& dir, FileSystem& files, std::function<void()> atPrompt = {},
              FakeClock clock = FakeClock(2026, 12, 12, 14, 5, 9));

// The directory an uninterrupted run makes of `state`, written into a fresh directory.
DirectoryState convertedFrom(const DirectoryState& state);

// Does a run later finish the job, converting every category as an uninterrupted run converts
// what the files hold now? "" when it does, else what it left undone.
std::string checkARunAfterFinishes(const TempDir& dir);

}  // namespace grt::test
