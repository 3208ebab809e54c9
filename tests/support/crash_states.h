#pragma once

// The states a power cut may leave at a point of a recorded run, under a stated model of the disk,
// built from the recorded operations alone (files by number, directory entries), and written out
// into a fresh directory to be checked and run on. The models are described in docs/safety.md.
//
// Data written to a file and not yet synced may be missing or torn: the file's size is any it had
// since its last sync, and each 512-byte sector holds what it held at the last sync or after any
// later write that touched it, each sector on its own (so later writes may land and earlier ones
// not). A sync of a file makes its data and permission bits durable; permission bits set since
// the last sync are lost. Directory operations (create, rename, remove) not yet synced may be
// lost:
// - ext4 with its default options (kExt4): the journal keeps them in order, so those that survive
//   are the first few of them; a sync of any directory commits every one before it.
// - POSIX (kPosix): each may be lost on its own; a sync of a directory makes only its own
//   operations before it durable.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/card_invariant.h"
#include "support/crash_recorder.h"

namespace grt::test {

enum class CrashModel { kExt4, kPosix };

const char* modelName(CrashModel model);  // "ext4", "POSIX"

// One state a power cut may leave: each recorded directory's entries, and what of the run was
// lost, in words.
struct CrashState {
  std::vector<DirectoryState> directories;  // as Recording::directories
  std::string how;
};

struct PointStates {
  std::vector<CrashState> states;
  std::uint64_t possible = 0;  // how many the model allows here (saturating)
  bool sampled = false;        // too many: `states` is a seeded sample of them
};

struct ExplorationLimits {
  std::uint64_t enumerateUpTo = 0;  // every state when there are no more than this many
  std::size_t sampleSize = 0;       // else this many, drawn with the seed
};

// The states a power cut may leave once the first `done` operations of the recording are done.
PointStates crashStatesAt(const Recording& recording, std::size_t done, CrashModel model,
                          const ExplorationLimits& limits, std::uint32_t seed);

// Writes `state` below `root`, each directory under its recorded name.
void materialise(const Recording& recording, const CrashState& state,
                 const std::filesystem::path& root);

}  // namespace grt::test
