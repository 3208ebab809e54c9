#pragma once

// The one directory a fuzzing process works in: made at start under the system's temporary
// directory, entered, and removed with everything in it when the process ends.

namespace grt::fuzz {

// Enters the fuzzing directory, making it on the first call.
void enterFuzzDirectory();

}  // namespace grt::fuzz
