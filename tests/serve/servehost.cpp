/*
 * Runs the program's serve command as a child process and talks to it over loopback, through an
 * HTTP client or a bare socket. The child's stderr goes to a file in a temporary directory; the
 * ServeProcess constructor polls that file to learn the port, and RunServeToEnd returns its text
 * with the exit status. Waits for the child poll with WNOHANG, so that they can give up at a
 * deadline. Once the child is reaped, its process id must not be used again, since the system may
 * reuse it.
 */
#include "serve/servehost.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "support/files.h"

namespace hrg::testing {
namespace {

constexpr std::chrono::seconds kStartLimit{30};
constexpr const char* kStandardKey = "PX_7719lanterns";

// Waits up to `limit` for the child to end; its exit status, or -1.
int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // waitpid gives 0 while the child still runs. A child ended by a signal counts as 128, which
    // leaves -1 to mean that time ran out.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

pid_t StartServe(const std::vector<std::string>& arguments, const std::string& logPath) {
  std::vector<std::string> words = {HRG_CLI_PATH, "serve"};
  const auto given = [&arguments](const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  if (!given("--port")) words.insert(words.end(), {"--port", "0"});
  if (!given("--key")) words.insert(words.end(), {"--key", kStandardKey});
  words.insert(words.end(), arguments.begin(), arguments.end());
  // Everything the child needs is made before the fork: it only opens,
  // duplicates and executes.
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, which must not change from here on; execv needs
  // the null at the end.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int nothing = open("/dev/null", O_RDWR);
  dup2(nothing, STDIN_FILENO);
  dup2(nothing, STDOUT_FILENO);
  dup2(log, STDERR_FILENO);
  execv(argv[0], argv.data());
  // Reached only if execv fails. _exit skips the exit handlers and the buffered output copied from
  // the test process.
  _exit(127);
}

}  // namespace

ServeProcess::ServeProcess(const std::vector<std::string>& arguments) {
  pid_ = StartServe(arguments, scratch_.path() + "stderr");
  const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)/");
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    std::smatch match;
    const std::string log = Log();
    // The slash after the digits keeps a half-written line from giving a shortened port. `match`
    // points into `log`, so the text must be held in a variable that outlives it.
    if (std::regex_search(log, match, listening)) {
      port_ = std::stoi(match[1]);
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Already reaped: with the id kept, the destructor would signal a process that may no longer
      // be this child.
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ServeProcess::~ServeProcess() {
  if (pid_ > 0) Stop(SIGKILL);
}

std::unique_ptr<httplib::Client> ServeProcess::Client() const {
  auto client = std::make_unique<httplib::Client>("127.0.0.1", port_);
  client->set_connection_timeout(5);
  client->set_read_timeout(60);
  client->set_write_timeout(60);
  return client;
}

int ServeProcess::Stop(int signal, std::chrono::seconds limit) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = WaitForExit(pid_, limit);
  if (status < 0) {
    kill(pid_, SIGKILL);
    WaitForExit(pid_, std::chrono::seconds(5));
  }
  pid_ = -1;
  return status;
}

std::string ServeProcess::Log() const { return ReadFile(scratch_.path() + "stderr"); }

CliResult RunServeToEnd(const std::vector<std::string>& arguments) {
  TempDir scratch;
  const pid_t pid = StartServe(arguments, scratch.path() + "stderr");
  CliResult result;
  result.exitCode = WaitForExit(pid, kStartLimit);
  if (result.exitCode < 0) {
    kill(pid, SIGKILL);
    WaitForExit(pid, std::chrono::seconds(5));
  }
  result.err = ReadFile(scratch.path() + "stderr");
  return result;
}

RawConnection::RawConnection(int port) {
  socket_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket_);
    socket_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (socket_ >= 0) close(socket_);
}

bool RawConnection::Send(const std::string& bytes) {
  // MSG_NOSIGNAL turns a connection closed by the peer into an error instead of a SIGPIPE, which
  // would end the test process. A partial send counts as a failure.
  return send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(bytes.size());
}

std::string RawConnection::ReadUntilClosed(std::chrono::milliseconds limit, bool& closed) {
  std::string received;
  closed = false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Recomputed each round, so that `limit` bounds the whole read and not each chunk.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return received;
    pollfd wait{socket_, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t got = recv(socket_, chunk, sizeof chunk, 0);
    // 0 is an orderly close, a negative result an error such as a reset; both count as closed.
    if (got <= 0) {
      closed = true;
      return received;
    }
    received.append(chunk, static_cast<size_t>(got));
  }
}

}  // namespace hrg::testing
