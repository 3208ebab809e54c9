/*
 * Works out the disk states a power cut could leave after the first operations of a recorded run.
 * historyAt replays those operations into per-file histories of synced bytes and unsynced writes,
 * plus a list of create, rename and remove steps that are marked durable once a directory sync
 * covers them. Each choice of which undecided steps survive gives a layout of entries. In every
 * layout, each reachable file with unsynced writes may hold any of its sizes, with each 512-byte
 * sector as synced or as any write over it left it. crashStatesAt enumerates every combination
 * when their saturated count fits the limit and otherwise takes the extremes plus a seeded sample;
 * materialise writes one state out to a directory tree.
 */
#include "support/crash_states.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

namespace grt::test {

namespace {

using Kind = DiskOperation::Kind;

// Unsynced data is taken to land or not one 512-byte sector at a time.
constexpr std::size_t kSector = 512;
// A saturation cap set at a quarter of the maximum, so plus can add two capped values without
// wrapping.
constexpr std::uint64_t kMany = std::numeric_limits<std::uint64_t>::max() / 4;

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  // Saturates instead of overflowing: when a times b would exceed kMany the result is kMany, and a
  // zero factor gives 0.
  return a > kMany / b ? kMany : a * b;
}

std::uint64_t plus(std::uint64_t a, std::uint64_t b) { return std::min(kMany, a + b); }

// Rounds up: 0 bytes is 0 sectors, 512 is 1 and 513 is 2.
std::size_t sectorsOf(std::size_t size) { return (size + kSector - 1) / kSector; }

// A file as the run has left it so far: what the disk holds for sure, and what was written since.
struct FileHistory {
  // The bytes as of the last sync, or as before the run.
  Bytes durable;
  std::uint32_t durablePermissions = 0;
  // Set by kSetAttributes; these bits reach durablePermissions only at the next sync.
  std::uint32_t permissions = 0;
  // All writes applied; equal to the last entry of versions when there is one.
  Bytes current;
  std::vector<Bytes> versions;  // the whole file after each write since the last sync
  std::vector<std::pair<std::size_t, std::size_t>> touched;  // each write's first and last sector

  bool unsynced() const { return !versions.empty(); }

  // The sizes the file may have on the disk.
  std::vector<std::size_t> sizes() const {
    // The synced size and every size a write left, sorted and without repeats.
    std::set<std::size_t> all{durable.size()};
    for (const Bytes& version : versions) all.insert(version.size());
    return {all.begin(), all.end()};
  }

  // What sector s may hold: 0 for as it was at the last sync, w + 1 for as write w left it.
  std::vector<int> candidates(std::size_t s) const {
    // Writes over sectors 0 to 1 and 1 to 2 give sector 0 the candidates {0, 1}, sector 1 {0, 1,
    // 2} and sector 2 {0, 2}.
    std::vector<int> found{0};
    for (std::size_t w = 0; w < touched.size(); ++w) {
      if (touched[w].first <= s && s <= touched[w].second) found.push_back(static_cast<int>(w + 1));
    }
    return found;
  }

  // Sums, over each possible size, the product of the candidate counts of the sectors below it. A
  // new empty file with one 1204-byte write has sizes 0 and 1204: size 0 gives 1, and three
  // sectors of two candidates give 8, so 9 in all.
  std::uint64_t choices() const {
    std::uint64_t total = 0;
    for (std::size_t size : sizes()) {
      std::uint64_t product = 1;
      for (std::size_t s = 0; s < sectorsOf(size); ++s)
        product = times(product, candidates(s).size());
      total = plus(total, product);
    }
    return total;
  }
};

// One choice of what an unsynced file holds: which of its sizes, and each sector's candidate.
struct DataChoice {
  std::size_t size = 0;
  std::vector<int> sectors;  // an index into candidates(s), for every sector below the size
};

// Every choice, in order; only called when there are few.
std::vector<DataChoice> everyChoice(const FileHistory& file) {
  std::vector<DataChoice> all;
  for (std::size_t size : file.sizes()) {
    const std::size_t n = sectorsOf(size);
    // digits works as an odometer with sector 0 turning fastest; a size of no sectors yields
    // exactly one choice.
    std::vector<int> digits(n, 0);
    for (;;) {
      all.push_back({size, digits});
      std::size_t s = 0;
      for (; s < n; ++s) {
        if (++digits[s] < static_cast<int>(file.candidates(s).size())) break;
        digits[s] = 0;
      }
      // Every digit has wrapped back to zero, so all combinations for this size are listed.
      if (s == n) break;
    }
  }
  return all;
}

DataChoice randomChoice(const FileHistory& file, std::mt19937& random) {
  const std::vector<std::size_t> sizes = file.sizes();
  // Picks a size and then each sector's candidate from the generator, so the same generator state
  // gives the same choice.
  DataChoice choice{sizes[random() % sizes.size()], {}};
  for (std::size_t s = 0; s < sectorsOf(choice.size); ++s) {
    choice.sectors.push_back(static_cast<int>(random() % file.candidates(s).size()));
  }
  return choice;
}

// The two ends: nothing since the last sync landed, or all of it.
DataChoice noneLanded(const FileHistory& file) {
  return {file.durable.size(), std::vector<int>(sectorsOf(file.durable.size()), 0)};
}

DataChoice allLanded(const FileHistory& file) {
  DataChoice choice{file.current.size(), {}};
  for (std::size_t s = 0; s < sectorsOf(choice.size); ++s) {
    // Candidates ascend, so the last is the latest write over the sector, or 0 when no write
    // covered it.
    choice.sectors.push_back(static_cast<int>(file.candidates(s).size() - 1));
  }
  return choice;
}

Bytes bytesOf(const FileHistory& file, const DataChoice& choice) {
  Bytes bytes(choice.size, 0);
  for (std::size_t s = 0; s < choice.sectors.size(); ++s) {
    const int version = file.candidates(s)[static_cast<std::size_t>(choice.sectors[s])];
    const Bytes& from =
        version == 0 ? file.durable : file.versions[static_cast<std::size_t>(version - 1)];
    for (std::size_t at = s * kSector; at < std::min(choice.size, (s + 1) * kSector); ++at) {
      // Bytes past the chosen version's length read as zero, as in a sector kept as synced beyond
      // the synced size.
      bytes[at] = at < from.size() ? from[at] : 0;
    }
  }
  return bytes;
}

// "1204 of the 2408 bytes written (0 synced), sector 1 as after write 1 of 3, sector 2 as synced"
std::string describeChoice(const FileHistory& file, const DataChoice& choice) {
  std::string text = std::to_string(choice.size) + " of the " +
                     std::to_string(file.current.size()) + " bytes written (" +
                     std::to_string(file.durable.size()) + " synced)";
  for (std::size_t s = 0; s < choice.sectors.size(); ++s) {
    const std::vector<int> candidates = file.candidates(s);
    const int version = candidates[static_cast<std::size_t>(choice.sectors[s])];
    // Sectors at their latest candidate are left out, so a state where everything landed is
    // described by its sizes alone.
    if (version == candidates.back()) continue;
    text += ", sector " + std::to_string(s) +
            (version == 0 ? std::string(" as synced")
                          : " as after write " + std::to_string(version) + " of " +
                                std::to_string(file.versions.size()));
  }
  return text;
}

// A directory operation and whether a sync has made it durable.
struct DirectoryStep {
  const DiskOperation* operation = nullptr;
  bool durable = false;
};

using Entries = std::map<std::string, RecordedEntry>;

// Everything the model knows at a point, before a crash picks what survives.
struct PointHistory {
  std::vector<FileHistory> files;
  std::vector<DirectoryStep> steps;
  std::vector<std::size_t> undecided;  // the steps not yet durable, by index
};

PointHistory historyAt(const Recording& recording, std::size_t done, CrashModel model) {
  PointHistory history;
  for (const RecordedFile& file : recording.files) {
    // Every file starts with its pre-run bytes (none for files the run creates) as both synced and
    // current, with no unsynced writes.
    history.files.push_back({file.bytes, file.permissions, file.permissions, file.bytes, {}, {}});
  }
  for (std::size_t i = 0; i < done; ++i) {
    const DiskOperation& operation = recording.operations[i];
    FileHistory* file =
        operation.file >= 0 ? &history.files[static_cast<std::size_t>(operation.file)] : nullptr;
    switch (operation.kind) {
      case Kind::kCreate:
      case Kind::kRename:
      case Kind::kRemove:
        // Entry changes wait for a directory sync, and their order is kept for the replay in
        // entriesWith.
        history.steps.push_back({&operation, false});
        break;
      case Kind::kWrite: {
        // 602 bytes at offset 1204 end at 1806 and touch sectors 1204 / 512 = 2 to 1805 / 512 = 3;
        // any gap below the offset is zero-filled in current.
        const std::size_t end = static_cast<std::size_t>(operation.offset) + operation.bytes.size();
        if (file->current.size() < end) file->current.resize(end, 0);
        std::copy(operation.bytes.begin(), operation.bytes.end(),
                  file->current.begin() + operation.offset);
        file->versions.push_back(file->current);
        file->touched.emplace_back(static_cast<std::size_t>(operation.offset) / kSector,
                                   (end - 1) / kSector);
        break;
      }
      case Kind::kSetAttributes:
        // Only the pending bits change; a crash state shows them once a sync makes them durable.
        file->permissions = operation.permissions;
        break;
      case Kind::kSync:
        file->durable = file->current;
        file->durablePermissions = file->permissions;
        file->versions.clear();
        file->touched.clear();
        break;
      case Kind::kDoorWrite:
        // The door's bytes count as on disk at once and replace both the synced and the pending
        // data; permissions are unchanged.
        file->durable = file->current = operation.bytes;
        file->versions.clear();
        file->touched.clear();
        break;
      case Kind::kSyncDirectory:
        for (DirectoryStep& step : history.steps) {
          // Under ext4 a directory sync makes every step so far durable, in any directory; under
          // POSIX it covers only the synced directory's steps.
          if (model == CrashModel::kExt4 || step.operation->directory == operation.directory) {
            step.durable = true;
          }
        }
        break;
      case Kind::kClose:
        break;
    }
  }
  for (std::size_t s = 0; s < history.steps.size(); ++s) {
    if (!history.steps[s].durable) history.undecided.push_back(s);
  }
  return history;
}

// Which undecided steps survive: ext4 keeps the first few, POSIX any of them.
std::vector<std::vector<bool>> directoryChoices(std::size_t undecided, CrashModel model) {
  std::vector<std::vector<bool>> choices;
  if (model == CrashModel::kExt4) {
    // ext4 keeps a prefix: the first k undecided steps for each k from 0 to n, which makes n + 1
    // choices.
    for (std::size_t kept = 0; kept <= undecided; ++kept) {
      std::vector<bool> choice(undecided, false);
      std::fill(choice.begin(), choice.begin() + static_cast<std::ptrdiff_t>(kept), true);
      choices.push_back(choice);
    }
    return choices;
  }
  // Every subset is listed, 2 to the n choices, so n is capped at 16 (65536 layouts).
  if (undecided > 16) throw std::logic_error("too many directory operations left unsynced");
  for (std::uint32_t mask = 0; mask < (1u << undecided); ++mask) {
    std::vector<bool> choice(undecided);
    // Bit i of the mask keeps undecided step i.
    for (std::size_t i = 0; i < undecided; ++i) choice[i] = (mask >> i) & 1u;
    choices.push_back(choice);
  }
  return choices;
}

// The directories' entries when the chosen steps survive.
std::vector<Entries> entriesWith(const Recording& recording, const PointHistory& history,
                                 const std::vector<bool>& kept, std::string& how) {
  std::vector<Entries> entries;
  for (const RecordedDirectory& directory : recording.directories) {
    // Starts from the entries before the run, not from what the recorder tracked, and replays the
    // surviving steps in recorded order.
    entries.push_back(directory.entries);
  }
  std::vector<bool> survives(history.steps.size(), true);
  for (std::size_t i = 0; i < history.undecided.size(); ++i) {
    if (!kept[i]) {
      survives[history.undecided[i]] = false;
      // Each lost step is named in `how` and followed by "; ", which stateOf trims from the end.
      how += "lost: " + recording.describe(*history.steps[history.undecided[i]].operation) + "; ";
    }
  }
  for (std::size_t s = 0; s < history.steps.size(); ++s) {
    if (!survives[s]) continue;
    const DiskOperation& operation = *history.steps[s].operation;
    Entries& in = entries[static_cast<std::size_t>(operation.directory)];
    switch (operation.kind) {
      case Kind::kCreate:
        in[operation.name] = {operation.file, ""};
        break;
      case Kind::kRename:
        in.erase(operation.name);
        // A renamed entry keeps its file number under the new name.
        in[operation.newName] = {operation.file, ""};
        break;
      default:
        // Only kRemove reaches here, since steps hold only creates, renames and removes.
        in.erase(operation.name);
        break;
    }
  }
  return entries;
}

// The files with unsynced data that some entry leads to, in order.
std::vector<int> unsyncedFiles(const PointHistory& history, const std::vector<Entries>& entries) {
  // A set, so a file reached by two names counts once, and files are listed in ascending number.
  std::set<int> found;
  for (const Entries& directory : entries) {
    for (const auto& [name, entry] : directory) {
      if (entry.file >= 0 && history.files[static_cast<std::size_t>(entry.file)].unsynced()) {
        found.insert(entry.file);
      }
    }
  }
  return {found.begin(), found.end()};
}

CrashState stateOf(const PointHistory& history, const std::vector<Entries>& entries,
                   std::string how, const std::map<int, DataChoice>& data) {
  CrashState state;
  for (const Entries& directory : entries) {
    DirectoryState out;
    for (const auto& [name, entry] : directory) {
      EntryState item;
      if (entry.file < 0) {
        item.kind = EntryState::Kind::kLink;
        item.linkTarget = entry.linkTarget;
        // Links carry 0777 as their permission bits.
        item.permissions = 0777;
      } else {
        const FileHistory& file = history.files[static_cast<std::size_t>(entry.file)];
        item.kind = EntryState::Kind::kFile;
        // A crash shows only durable permissions, so attributes set but not synced never appear.
        item.permissions = file.durablePermissions;
        auto chosen = data.find(entry.file);
        if (chosen == data.end()) {
          // Files with nothing unsynced have no chosen data and show their synced bytes.
          item.bytes = file.durable;
        } else {
          item.bytes = bytesOf(file, chosen->second);
          how += name + ": " + describeChoice(file, chosen->second) + "; ";
        }
      }
      out[name] = std::move(item);
    }
    state.directories.push_back(std::move(out));
  }
  // Drops the final "; ".
  state.how = how.empty() ? "everything the run did survives" : how.substr(0, how.size() - 2);
  return state;
}

}  // namespace

const char* modelName(CrashModel model) { return model == CrashModel::kExt4 ? "ext4" : "POSIX"; }

PointStates crashStatesAt(const Recording& recording, std::size_t done, CrashModel model,
                          const ExplorationLimits& limits, std::uint32_t seed) {
  const PointHistory history = historyAt(recording, done, model);
  PointStates result;

  struct Layout {
    std::vector<Entries> entries;
    std::string how;
    std::vector<int> unsynced;
  };
  std::vector<Layout> layouts;
  for (const std::vector<bool>& kept : directoryChoices(history.undecided.size(), model)) {
    Layout layout;
    layout.entries = entriesWith(recording, history, kept, layout.how);
    layout.unsynced = unsyncedFiles(history, layout.entries);
    // A layout's states are the product of its unsynced files' choices; a layout with none gives
    // exactly one.
    std::uint64_t count = 1;
    for (int file : layout.unsynced) {
      count = times(count, history.files[static_cast<std::size_t>(file)].choices());
    }
    // possible counts every state before any is built and saturates at kMany.
    result.possible = plus(result.possible, count);
    layouts.push_back(std::move(layout));
  }

  if (result.possible <= limits.enumerateUpTo) {
    for (const Layout& layout : layouts) {
      // Every combination of every unsynced file's choices.
      std::vector<std::vector<DataChoice>> each;
      for (int file : layout.unsynced) {
        each.push_back(everyChoice(history.files[static_cast<std::size_t>(file)]));
      }
      // An odometer over the files' choices with the first file turning fastest; with no unsynced
      // files the body runs once.
      std::vector<std::size_t> digits(each.size(), 0);
      for (;;) {
        std::map<int, DataChoice> data;
        for (std::size_t f = 0; f < each.size(); ++f) data[layout.unsynced[f]] = each[f][digits[f]];
        result.states.push_back(stateOf(history, layout.entries, layout.how, data));
        std::size_t f = 0;
        for (; f < each.size(); ++f) {
          if (++digits[f] < each[f].size()) break;
          digits[f] = 0;
        }
        if (f == each.size()) break;
      }
    }
    return result;
  }

  // Too many: each layout of the directories with nothing unsynced landed and with all of it,
  // then a seeded sample.
  result.sampled = true;
  // Seeded, so the same seed draws the same sample.
  std::mt19937 random(seed);
  std::set<std::string> drawn;
  auto add = [&](const Layout& layout, const std::map<int, DataChoice>& data) {
    CrashState state = stateOf(history, layout.entries, layout.how, data);
    // States with the same `how` text are kept only once.
    if (drawn.insert(state.how).second) result.states.push_back(std::move(state));
  };
  // Each layout first gets its two extreme states, nothing landed and everything landed.
  for (const Layout& layout : layouts) {
    std::map<int, DataChoice> none;
    std::map<int, DataChoice> all;
    for (int file : layout.unsynced) {
      none[file] = noneLanded(history.files[static_cast<std::size_t>(file)]);
      all[file] = allLanded(history.files[static_cast<std::size_t>(file)]);
    }
    add(layout, none);
    add(layout, all);
  }
  for (std::size_t tries = 0;
       result.states.size() < limits.sampleSize && tries < 20 * limits.sampleSize; ++tries) {
    const Layout& layout = layouts[random() % layouts.size()];
    std::map<int, DataChoice> data;
    for (int file : layout.unsynced) {
      data[file] = randomChoice(history.files[static_cast<std::size_t>(file)], random);
    }
    add(layout, data);
  }
  return result;
}

void materialise(const Recording& recording, const CrashState& state,
                 const std::filesystem::path& root) {
  for (std::size_t d = 0; d < recording.directories.size(); ++d) {
    const std::filesystem::path directory = root / recording.directories[d].name;
    // Recreates each modelled directory below root, including any missing parents.
    std::filesystem::create_directories(directory);
    for (const auto& [name, entry] : state.directories[d]) {
      const std::filesystem::path path = directory / name;
      if (entry.kind == EntryState::Kind::kLink) {
        std::filesystem::create_symlink(entry.linkTarget, path);
        continue;
      }
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(entry.bytes.data()),
                static_cast<std::streamsize>(entry.bytes.size()));
      out.close();
      // Checked after close, so a failure to open, write or flush throws here.
      if (!out) throw std::runtime_error("cannot write " + path.string());
      // The bits are set after writing, so a read-only mode does not stop the write.
      std::filesystem::permissions(path, static_cast<std::filesystem::perms>(entry.permissions));
    }
  }
}

}  // namespace grt::test
