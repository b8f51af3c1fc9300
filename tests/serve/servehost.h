#pragma once

#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "cli/clirun.h"

namespace hrg::testing {

// `hrg serve` in a process of its own, on a free port of 127.0.0.1 that it
// picks itself (--port 0), with its stderr kept in a file. Started by the
// constructor, which waits until it listens; stopped by Stop or, at the
// latest, by the destructor.
class ServeProcess {
 public:
  // `arguments` follow `hrg serve --port 0 --key <standard key>` (either
  // left out when `arguments` give it).
  explicit ServeProcess(const std::vector<std::string>& arguments = {});
  ~ServeProcess();
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }
  // A client with timeouts, for one thread.
  std::unique_ptr<httplib::Client> Client() const;

  // Sends `signal` (SIGTERM by default) and waits up to `limit` for the
  // exit; the exit status, or -1 when it did not end in time (it is then
  // killed).
  int Stop(int signal = SIGTERM, std::chrono::seconds limit = std::chrono::seconds(20));
  // What it wrote to stderr so far.
  std::string Log() const;

 private:
  TempDir scratch_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Runs `hrg serve` with `arguments` to its end, which must come without a
// client (unusable tables or options): its exit status and stderr.
CliResult RunServeToEnd(const std::vector<std::string>& arguments);

// A connection of raw bytes to 127.0.0.1:`port`, for requests that no
// client library sends (half a request, a stall).
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return socket_ >= 0; }
  bool Send(const std::string& bytes);
  // Reads until the peer closes the connection or `limit` passes; returns
  // what came. `closed` tells which.
  std::string ReadUntilClosed(std::chrono::milliseconds limit, bool& closed);

 private:
  int socket_ = -1;
};

}  // namespace hrg::testing
