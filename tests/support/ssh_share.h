#pragma once

// A door directory on a network share, as the nodes of a board reach it: an SSH server of the
// test's own on 127.0.0.1, with a host key and a client key made for the test, serves a directory,
// and two sshfs mounts of it stand for two nodes. Every cache a FUSE client keeps is there, and
// flock is kept by each mount for itself, as on the shares of real boards.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace grt::test {

class SshShare {
 public:
  // Empty when a share can be set up here, else why not: it needs root (to mount), /dev/fuse, and
  // the programs sshd (openssh-server), sshfs and fusermount3 (fuse3).
  static std::string unavailable();

  // Starts the server and mounts the two nodes with `login` as the share's user; throws, having
  // undone what it did, when any step fails.
  explicit SshShare(const std::string& login = "root");
  SshShare(const SshShare&) = delete;
  SshShare& operator=(const SshShare&) = delete;
  // Unmounts both nodes and stops the server, whatever the test left behind.
  ~SshShare();

  // The shared directory on the server's side: what the server's own disk holds.
  const std::filesystem::path& server() const { return server_; }
  // Node 1 or node 2: the share mounted through sshfs.
  const std::filesystem::path& node(int n) const { return n == 1 ? node1_ : node2_; }

 private:
  void mount(const std::filesystem::path& at, const std::string& login);
  void stop();

  TempDir base_;  // keys, the server's configuration and log, and the directories below
  std::filesystem::path server_;
  std::filesystem::path node1_;
  std::filesystem::path node2_;
  int port_ = 0;
  pid_t sshd_ = -1;
};

}  // namespace grt::test
