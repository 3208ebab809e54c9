#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace grt {

// Which file a name stands for: two names with the same identity are the same file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;  // the file's number on its device
  bool operator==(const FileIdentity&) const = default;
};

// The user and the group a file belongs to, by number.
struct FileOwner {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  bool operator==(const FileOwner&) const = default;
};

// What the program needs to know of a file.
struct FileInfo {
  enum class Kind { kRegular, kDirectory, kLink, kOther };
  Kind kind = Kind::kRegular;
  std::int64_t size = 0;
  std::uint32_t permissions = 0;  // the permission bits, as chmod takes them
  FileOwner owner;
  FileIdentity identity;
  std::int64_t modifiedNanoseconds = 0;  // the last change of the contents
};

// True when the file is still as it was examined: the same file, size and last change.
inline bool sameContentsAsBefore(const FileInfo& before, const FileInfo& now) {
  return before.identity == now.identity && before.size == now.size &&
         before.modifiedNanoseconds == now.modifiedNanoseconds;
}

// One extended attribute of a file: an ACL ("system.posix_acl_access"), a security label, a user's
// note. A replacement file carries its original's.
struct ExtendedAttribute {
  std::string name;
  std::vector<std::uint8_t> value;
  bool operator==(const ExtendedAttribute&) const = default;
};

// A symbolic link met on the way to a file: the path it was reached by, and whose it is.
struct LinkOnTheWay {
  std::string path;
  FileOwner owner;
};

// The inode flags an owner may set on a file that say how the file system is to keep it, which a
// replacement carries: each is a bit of FileFlags::kept, named by chattr's letter. The file
// system's own flags (extents, inline data, encryption, verity) are its to set, data journalling
// is root's, and immutable and append-only forbid the replacement itself: none of them is here.
enum KeptFlag : std::uint32_t {
  kNoDump = 1u << 0,          // d: backup programs pass the file over
  kNoAccessTime = 1u << 1,    // A: reading leaves the access time as it is
  kSynchronous = 1u << 2,     // S: every write goes to the disk at once
  kCompressed = 1u << 3,      // c: compressed where the file system compresses
  kNotCompressed = 1u << 4,   // m: never compressed
  kNoCopyOnWrite = 1u << 5,   // C: written in place on a copy-on-write file system
  kSecureDeletion = 1u << 6,  // s
  kUndeletable = 1u << 7,     // u
  kNoTailMerging = 1u << 8,   // t
};

// chattr's letters for the kept flags among `flags`, in the order lsattr shows them ("dA").
inline std::string keptFlagLetters(std::uint32_t flags) {
  constexpr struct {
    KeptFlag flag;
    char letter;
  } kLetters[] = {{kSecureDeletion, 's'}, {kUndeletable, 'u'},   {kSynchronous, 'S'},
                  {kNoDump, 'd'},         {kNoAccessTime, 'A'},  {kCompressed, 'c'},
                  {kNoTailMerging, 't'},  {kNoCopyOnWrite, 'C'}, {kNotCompressed, 'm'}};
  std::string letters;
  for (const auto& [flag, letter] : kLetters) {
    if ((flags & flag) != 0) letters += letter;
  }
  return letters;
}

// A file's or a directory's inode flags: those that keep it from being replaced (chattr +i,
// chattr +a), and those its replacement keeps.
struct FileFlags {
  bool immutable = false;
  bool appendOnly = false;
  std::uint32_t kept = 0;  // KeptFlag bits
};

// A file of fixed-length records, numbered from 1: record n lies at byte (n - 1) * recordLength.
// Every transfer moves exactly one whole record.
class RecordFile {
 public:
  virtual ~RecordFile() = default;

  virtual const std::string& name() const = 0;
  virtual FileInfo info() = 0;
  // Fails unless record n lies wholly inside the file: never yields zeros or stale bytes.
  virtual void read(std::int32_t n, std::span<std::uint8_t> record) = 0;
  // Record n when only its first `leading` bytes are wanted (its status, to count cards): fails as
  // read() does, but a file that can may leave the rest of `record` as it was, sparing the copy.
  // Every other file reads the whole record, so that a file that sees each byte it reads, sees it.
  virtual void readLeading(std::int32_t n, std::span<std::uint8_t> record, std::size_t leading) {
    static_cast<void>(leading);
    read(n, record);
  }
  virtual void write(std::int32_t n, std::span<const std::uint8_t> record) = 0;
  // Forces what was written to stable storage.
  virtual void sync() = 0;
  virtual void close() = 0;
  // Every extended attribute the file carries, in the order the system lists them; none where
  // the system keeps none.
  virtual std::vector<ExtendedAttribute> extendedAttributes() = 0;
  // Gives the file exactly these attributes as far as its access ACL goes (one the file took from
  // its directory's default ACL is removed when the list has none), and then, last, the
  // permission bits it was created with (or has). Called once its records are written: a write
  // takes some attributes away again (a file capability).
  virtual void setExtendedAttributes(const std::vector<ExtendedAttribute>& attributes) = 0;
  // The same open file as records of another length, through a second handle on it: its name is
  // not looked up again, so what both read is one file, whatever is renamed meanwhile, and a file
  // is opened once however many layouts it is read in.
  virtual std::unique_ptr<RecordFile> withRecordLength(int recordLength) = 0;
  // The file's flags, as Directory::flags gives them for its name; none where the system has none.
  virtual FileFlags flags() = 0;
  // Gives the file exactly these kept flags (KeptFlag bits), clearing those among them it took from
  // its directory, and leaves its other flags as they are; fails with the system's reason when the
  // file system refuses one or does not keep it. Called on a new file while it is still empty: a
  // copy-on-write file system takes kNoCopyOnWrite only then.
  virtual void setKeptFlags(std::uint32_t kept) = 0;
};

// One line of a text file.
struct TextLine {
  std::string text;
  // The line goes on beyond the bytes asked for. The rest of it is not read, however long: a file
  // that is one endless line costs no more memory than a short one.
  bool cut = false;
};

// A text file read line by line. A line ends at LF or CR LF; neither belongs to the line, and the
// last line may end at the end of the file.
class TextFile {
 public:
  virtual ~TextFile() = default;

  virtual const std::string& name() const = 0;
  // The next line, or its first `longest` bytes when it is longer. Fails when no line remains.
  virtual TextLine readLine(std::size_t longest) = 0;
  virtual bool atEnd() = 0;
  virtual void close() = 0;
};

// Held for as long as it lives; dropping it lets the next holder in.
class DirectoryLock {
 public:
  virtual ~DirectoryLock() = default;
  // Whether this run holds a lock file (kLockFileName) in the directory, which the runs of other
  // machines see; false where this user could make no file there, so that the lock keeps out
  // only the runs of this machine.
  virtual bool holdsLockFile() const = 0;
  // Ends the lock now, removing this run's lock file. When the file stays though it may be this
  // run's (it could not be read or removed: a share gone dead), says so, naming it and the
  // system's reason. The lock ends all the same.
  virtual std::optional<std::string> release() { return std::nullopt; }
  // Forces this run's lock file to stable storage, so that a power cut from here on leaves it
  // whole, naming this run. Called once the operator has said yes, before anything is changed: a
  // declined run never waits for the disk. Throws when the lock file is no longer this run's.
  virtual void makeDurable() {}
};

// The file a run keeps in each directory it works in for as long as it holds the directory's
// lock, so that runs on other machines that reach the directory through a network share see it.
inline constexpr const char* kLockFileName = "grtbook.lck";

// Who holds a directory's lock, as far as a process that could not take it can tell.
struct LockHolder {
  enum class Kind {
    // A process of this machine holds the directory's own lock: a run, or any program of any
    // user who can open the directory.
    kLocalLock,
    // Some process holds the lock file open (Windows, where an open file shuts others out on
    // every node), and what the file says names no run of this machine that is running.
    kHeldOpen,
    // The lock file names a run: its machine, its process and how long ago it started.
    kRun,
    // A lock file is there that names no run: one being written, or another program's file.
    kUnknownFile,
    // A lock file is there that this user cannot read: whose it is cannot be told.
    kUnreadable,
  };
  // What a lock file of kRun proves of its run, judged by machine id, boot id, process id space,
  // process id and the process's start time; the host name proves nothing.
  enum class Standing {
    // A process of this machine, boot and process id space, started when the run's did.
    kRunning,
    // Of this machine, boot and process id space, and no process has its number now.
    kEnded,
    // Of this machine, boot and process id space, and its number is now another process's,
    // started at another time: the run has ended.
    kNumberReused,
    // Of an earlier boot of this machine, on a file system only this machine reaches.
    kEarlierBoot,
    // Of this machine's id and another boot, on a share: an earlier boot of this machine, or a
    // machine whose system was copied from this one's and that runs now. No share tells which.
    kEarlierBootOrTwin,
    // Of this machine and boot, in another process id space (a container, a run under unshare),
    // whose processes this run cannot see.
    kOtherProcessSpace,
    // Of another machine that has this machine's name.
    kOtherMachineOfThisName,
    // Of another machine.
    kOtherMachine,
    // Its machine cannot be told: the file names no machine id and boot (an earlier version's),
    // or this machine or the file's has no machine id, and the boots differ.
    kUnknownMachine,
  };
  Kind kind = Kind::kLocalLock;
  std::string lockFile;  // the lock file as messages name it
  std::string host;
  std::int64_t process = 0;
  std::int64_t ageSeconds = 0;
  Standing standing = Standing::kUnknownMachine;  // with kRun
  // With kRun of a run that has ended, when this user may not remove the lock file: the system's
  // reason, and the user the file belongs to.
  std::string notRemovable;
  std::string fileOwner;
  std::string unreadable;  // with kUnreadable: the system's reason

  // Provably a run that has ended, so that its lock file may be taken over.
  bool ended() const {
    return kind == Kind::kRun &&
           (standing == Standing::kEnded || standing == Standing::kNumberReused ||
            standing == Standing::kEarlierBoot);
  }
  bool running() const { return kind == Kind::kRun && standing == Standing::kRunning; }
};

// Thrown by Directory::lock when another holds the lock.
class DirectoryHeld : public std::runtime_error {
 public:
  explicit DirectoryHeld(LockHolder holder)
      : std::runtime_error("the directory's lock is held"), holder_(std::move(holder)) {}
  const LockHolder& holder() const { return holder_; }

 private:
  LockHolder holder_;
};

// A directory opened once and held for as long as this lives. Whatever is renamed or swapped along
// the path that led to it afterwards, every operation here is done in this one directory, or
// fails with DirectoryReplaced where the system can work only by name (Windows), and an entry is
// a single name that is never followed when it is a symbolic link.
class Directory {
 public:
  virtual ~Directory() = default;

  // The path it was opened by, as messages name it.
  virtual const std::string& path() const = 0;
  // How messages name one of its entries: "grtbook.tmp" in ".", "shared/grtbook.tmp" elsewhere.
  std::string nameOf(const std::string& entry) const;

  // The directory itself, as it is now.
  virtual FileInfo info() = 0;
  virtual bool exists(const std::string& entry) = 0;  // true for a dangling link too
  virtual FileInfo examine(const std::string& entry) = 0;
  // The flags of an entry that is a file or a directory; "." is the directory itself.
  virtual FileFlags flags(const std::string& entry) = 0;
  // Whether a file created here takes these kept flags (KeptFlag bits), asked of a new, empty file
  // of this run's own that no name leads to, so that nothing in the directory changes: throws
  // OsError with the system's reason when the file system refuses one or does not keep it.
  virtual void probeKeptFlags(std::uint32_t kept) = 0;
  // As FileSystem's, for an entry that is a regular file and not a link.
  virtual std::unique_ptr<RecordFile> openRecordFile(const std::string& entry,
                                                     int recordLength) = 0;
  // Creates a new entry for writing with the given owner. It stays writable and readable by its
  // owner alone until setExtendedAttributes gives it the given permission bits, last, so that an
  // attribute can still be set on a file that is to be read-only. Fails if the name exists in any
  // form, a symbolic link included, so nothing is ever written through a link or behind an old
  // file's tail.
  virtual std::unique_ptr<RecordFile> createRecordFile(const std::string& entry, int recordLength,
                                                       std::uint32_t permissions,
                                                       FileOwner owner) = 0;
  virtual void remove(const std::string& entry) = 0;
  // Replaces `to` atomically when it exists; both are entries of this directory.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Makes the directory's entries (a rename) durable.
  virtual void sync() = 0;
  // Whether this process may create (and so rename) files here.
  virtual bool canCreateFiles() = 0;
  // Whether this process may remove the entry: not another user's in a directory with the
  // sticky bit (/tmp's rule), unless it is root.
  virtual bool canRemove(const std::string& entry) = 0;
  // An exclusive lock on this directory, shared by every process that asks for it, on this
  // machine and on every other that reaches the directory: the lock file kLockFileName, created
  // here and removed again as the lock is dropped, unless it is no longer this run's. Throws
  // DirectoryHeld when another holds it. Where this user can create no file here, the lock keeps
  // out only the runs of this machine, and holds no lock file (DirectoryLock::holdsLockFile). The
  // lock lasts as long as it lives, whether this handle does or not.
  virtual std::unique_ptr<DirectoryLock> lock() = 0;
  // When a failure with this error number means that the file system the directory lies on no
  // longer answers at all (a share whose server or connection went away, a disk that failed),
  // what to check, in words for a message; nullopt for any other failure. Asked after the
  // failure, so it asks nothing of that file system itself.
  virtual std::optional<std::string> noLongerAnswering(int /*errorNumber*/) { return std::nullopt; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file for reading; never creates one.
  virtual std::unique_ptr<RecordFile> openRecordFile(const std::string& name, int recordLength) = 0;
  // Opens an existing regular file for reading as text.
  virtual std::unique_ptr<TextFile> openTextFile(const std::string& name) = 0;
  virtual bool exists(const std::string& name) = 0;  // true for a dangling link too
  // The name itself, a symbolic link as a link: nothing is opened.
  virtual FileInfo examine(const std::string& name) = 0;
  // The file a chain of symbolic links ends at, as a path that is no link; fails for a link
  // that leads nowhere.
  virtual std::string resolveLink(const std::string& name) = 0;
  // The symbolic links met while following `name` to the file it ends at (links to directories on
  // the way included), in the order met, that belong neither to root nor to the user this
  // process runs as. Fails as resolveLink does for a link that leads nowhere. Windows weighs none
  // (see docs/windows.md): this default is its.
  virtual std::vector<LinkOnTheWay> foreignLinks(const std::string& /*name*/) { return {}; }
  // What keeps this process from replacing the file at path with a converted copy that carries
  // what it carries (an attribute that forbids the replacement, security it cannot copy), in words
  // that say what to do, naming the file as `path`; nullopt when nothing does.
  virtual std::optional<std::string> replacementProblem(const std::string& path) = 0;
  // Opens the directory to work in it; see Directory.
  virtual std::shared_ptr<Directory> openDirectory(const std::string& directory) = 0;
  // Whether this process may give a file it creates the extended attribute of that name.
  virtual bool canSetAttribute(const std::string& name) = 0;
  // Whether this process may give a file it creates that owner.
  virtual bool canGiveOwner(FileOwner owner) = 0;
  // Whether it may give such a file that user, in some group: it runs as that user, or as root.
  virtual bool canGiveUser(std::uint32_t user) = 0;
  // The owner as the operator knows it: "nobody:nogroup".
  virtual std::string ownerName(FileOwner owner) = 0;
  // The names of the directory's entries of every kind, without "." and "..", in no particular
  // order. The empty name is the current directory.
  virtual std::vector<std::string> listDirectory(const std::string& directory) = 0;
  // The current directory's full path, as the operator would type it ("/bbs/grtbook",
  // "C:\PCB\GRTBOOK"), for messages that say where the program looked; "." when the system
  // cannot tell.
  virtual std::string currentDirectory() = 0;
};

}  // namespace grt
