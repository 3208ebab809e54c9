/*
 * Builds a throwaway SFTP share on this machine. It makes host and client keys, starts a private
 * sshd on a free loopback port, and waits until that port accepts connections. It then mounts the
 * server directory twice with sshfs, as node1 and node2, so tests see two clients of one
 * directory. unavailable names the first missing prerequisite. stop unmounts both nodes and ends
 * sshd, and it runs from both the destructor and a failing constructor.
 */
#include "support/ssh_share.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace grt::test {

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";

// The program's path where PATH (or the system's directories) has it; empty when nowhere.
std::string findProgram(const std::string& name) {
  // These directories are searched after PATH's own entries, so the tools are found even when PATH
  // is unset or lacks them.
  std::string path = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
  if (const char* fromEnvironment = std::getenv("PATH")) path = fromEnvironment + (":" + path);
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    const std::string candidate = path.substr(at, end - at) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    // After the last entry, end equals the string's size, so at becomes size + 1 and the loop
    // ends.
    at = end + 1;
  }
  return "";
}

// Starts argv with its output and errors appended to `log`; returns its process id.
pid_t start(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, and descriptor 2 is duplicated from 1, so output and
  // errors interleave in one appended log.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int error = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

std::string logText(const std::filesystem::path& log) {
  std::ifstream in(log);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs argv to its end; throws with what it said unless it succeeded.
void run(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  pid_t pid = start(argv, log);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed: " + logText(log));
  }
}

// A port of 127.0.0.1 that nothing listens on now.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 in the zeroed address lets bind choose a free port, which getsockname then reads back.
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot find a free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

bool accepting(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

// Returns "" when every check passes, else the first failing item in the order checked.
std::string SshShare::unavailable() {
  if (::geteuid() != 0) return "a share is mounted by root only";
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse here";
  if (::access(kSshd, X_OK) != 0) return std::string("no ") + kSshd + " (install openssh-server)";
  if (findProgram("sshfs").empty()) return "no sshfs (install sshfs)";
  if (findProgram("fusermount3").empty()) return "no fusermount3 (install fuse3)";
  if (findProgram("ssh-keygen").empty()) return "no ssh-keygen (install openssh-client)";
  return "";
}

SshShare::SshShare(const std::string& login)
    : server_(base_.path() / "server"),
      node1_(base_.path() / "node1"),
      node2_(base_.path() / "node2") {
  for (const auto& directory : {server_, node1_, node2_}) {
    std::filesystem::create_directory(directory);
  }
  // Every user must reach the server's directory through the base, whatever the share's login.
  std::filesystem::permissions(base_.path(), std::filesystem::perms::all &
                                                 ~std::filesystem::perms::others_write &
                                                 ~std::filesystem::perms::group_write);
  // One log collects the output of every helper started below and is quoted in failure messages.
  const std::filesystem::path log = base_.path() / "log";
  const std::string keygen = findProgram("ssh-keygen");
  // An empty -N passphrase means neither sshd nor sshfs has to ask for one.
  run({keygen, "-q", "-t", "ed25519", "-N", "", "-f", (base_.path() / "host_key").string()}, log);
  run({keygen, "-q", "-t", "ed25519", "-N", "", "-f", (base_.path() / "client_key").string()}, log);
  // The client's public key becomes the only authorized key; sshfs presents the private half
  // through IdentityFile.
  std::filesystem::copy_file(base_.path() / "client_key.pub", base_.path() / "authorized_keys");
  // sshd refuses to start without its privilege separation directory.
  ::mkdir("/run/sshd", 0755);
  port_ = freePort();
  const std::filesystem::path config = base_.path() / "sshd_config";
  {
    std::ofstream out(config);
    // Only public-key login on loopback is allowed, and ForceCommand confines every session to the
    // built-in SFTP server. StrictModes no lets sshd use key files in the temporary directory
    // whatever their modes.
    out << "Port " << port_ << "\nListenAddress 127.0.0.1\n"
        << "HostKey " << (base_.path() / "host_key").string() << "\n"
        << "AuthorizedKeysFile " << (base_.path() / "authorized_keys").string() << "\n"
        << "PidFile none\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
        << "PubkeyAuthentication yes\nPermitRootLogin yes\nStrictModes no\nUsePAM no\n"
        << "Subsystem sftp internal-sftp\nForceCommand internal-sftp\nLogLevel ERROR\n";
  }
  // -D keeps sshd in the foreground, so sshd_ is the server's own process to wait on and kill. -e
  // sends its messages to standard error, which lands in the log.
  sshd_ = start({kSshd, "-D", "-e", "-f", config.string()}, log);
  try {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!accepting(port_)) {
      int status = 0;
      // When waitpid with WNOHANG returns sshd_, sshd has exited. sshd_ is cleared so stop neither
      // signals nor waits for it again.
      if (::waitpid(sshd_, &status, WNOHANG) == sshd_) {
        sshd_ = -1;
        throw std::runtime_error("sshd ended: " + logText(log));
      }
      if (std::chrono::steady_clock::now() > deadline) {
        throw std::runtime_error("sshd does not listen: " + logText(log));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A non-root login needs write access to the server directory, which root created.
    if (login != "root") ::chmod(server_.c_str(), 0777);
    mount(node1_, login);
    mount(node2_, login);
  } catch (...) {
    stop();
    throw;
  }
}

void SshShare::mount(const std::filesystem::path& at, const std::string& login) {
  // allow_other lets users other than root, who mounted it, use the mount. The host-key options
  // and BatchMode keep sshfs from stopping at any prompt.
  const std::string options = "IdentityFile=" + (base_.path() / "client_key").string() +
                              ",Port=" + std::to_string(port_) +
                              ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null," +
                              "BatchMode=yes,LogLevel=ERROR,allow_other";
  run({findProgram("sshfs"), "-F", "/dev/null", "-o", options,
       login + "@127.0.0.1:" + server_.string(), at.string()},
      base_.path() / "log");
}

void SshShare::stop() {
  const std::string fusermount = findProgram("fusermount3");
  for (const auto& node : {node2_, node1_}) {
    // A lazy unmount when a program of a failed test still has a file open there; a node that
    // was never mounted fails both, harmlessly.
    if (::system(("'" + fusermount + "' -u -q '" + node.string() + "' 2>/dev/null").c_str()) != 0) {
      (void)!::system(
          ("'" + fusermount + "' -u -z -q '" + node.string() + "' 2>/dev/null").c_str());
    }
  }
  // sshd_ is -1 when sshd was never started or was already reaped. Otherwise SIGTERM and a
  // blocking wait reap it.
  if (sshd_ > 0) {
    ::kill(sshd_, SIGTERM);
    ::waitpid(sshd_, nullptr, 0);
    sshd_ = -1;
  }
}

SshShare::~SshShare() { stop(); }

}  // namespace grt::test
