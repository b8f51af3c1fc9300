// hrg serve: a local grouping service and a what-if page over HTTP.
#include <httplib.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "commands.h"
#include "host.h"
#include "serve/serveoptions.h"
#include "serve/service.h"
#include "serve/tableset.h"

namespace hrg::cli {
namespace {

// Requests one connection may carry before the server closes it.
constexpr size_t kRequestsPerConnection = 1000;

std::string UrlOf(const std::string& host, int port) {
  const bool literalIpv6 = host.find(':') != std::string::npos;
  return "http://" + (literalIpv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

// Compares the text only and resolves nothing. The answer decides whether the start-up warning is
// printed, not what the server accepts.
bool IsLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "localhost" || host == "::1" || host.starts_with("127.");
}

// Stops the server at the first SIGINT or SIGTERM, which then finishes the
// requests in flight; a second signal ends the process at once. The signals
// are blocked in every thread but this one's sigwait.
class StopOnSignal {
 public:
  explicit StopOnSignal(httplib::Server& server) {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    // A new thread inherits the mask of the one that starts it, so this must come before the
    // waiter and before the server starts its workers. In a thread that left the signals
    // unblocked, SIGTERM would take its default action instead of reaching sigwait.
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    waiter_ = std::thread([this, &server] {
      int signal = 0;
      sigwait(&signals_, &signal);
      // Tells the destructor's own SIGTERM from a real one, when the server stopped listening
      // without any signal.
      if (finished_) return;
      std::fprintf(stderr, "hrg serve: stopping; finishing the requests in flight (a second "
                           "signal stops at once)\n");
      server.stop();
      // Ends either with the user's second signal or with the one the destructor sends once the
      // requests are done; finished_ tells which.
      sigwait(&signals_, &signal);
      if (finished_) return;
      std::fprintf(stderr, "hrg serve: stopped at once\n");
      // Skips destructors and exit handlers, so nothing waits for the requests still running.
      std::_Exit(1);
    });
  }
  // Called once the server no longer listens: ends the waiting thread.
  ~StopOnSignal() {
    // Must be set before the signal is sent, or the waiter could take it for a second signal and
    // end the process with 1.
    finished_ = true;
    // The signal is blocked in the waiter too, so one sent between its two waits stays pending
    // until the next sigwait takes it.
    pthread_kill(waiter_.native_handle(), SIGTERM);
    // The thread uses signals_ and finished_, so it has to end before they are destroyed.
    waiter_.join();
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  sigset_t signals_;
  std::atomic<bool> finished_{false};
  std::thread waiter_;
};

// Returns the exit code: 2 for a size that does not parse, 1 when the tables cannot be prepared or
// the port cannot be bound, 0 after a stop. The tables come before the port, so a failure there
// never opens a listener.
int RunServe(const ServeOptions& options) {
  const std::optional<uint64_t> maxBody = ParseByteSize(options.maxBody);
  if (!maxBody) {
    std::fprintf(stderr, "hrg serve: error: --max-body %s is not a size such as 16MiB\n",
                 options.maxBody.c_str());
    return 2;
  }
  const std::string key = ResolveTableKey(options.key);
  std::vector<std::string> reasons;
  std::shared_ptr<const TableSet> first = TableSet::Prepare(options.refdata, key, reasons);
  if (first == nullptr) {
    for (const std::string& reason : reasons) {
      std::fprintf(stderr, "hrg serve: error: %s\n", reason.c_str());
    }
    return 1;
  }
  // A client that goes away is a failed write, not the end of the process.
  signal(SIGPIPE, SIG_IGN);
  ServedTables tables(first);
  const unsigned threads = options.threads > 0 ? options.threads : DefaultServeThreads();
  ServiceSettings settings;
  settings.key = key;
  settings.allowReload = options.allowReload;
  // The starting directory is always in the list, ahead of those given with --reload-dir.
  settings.reloadDirectories.push_back(CanonicalDirectory(first->directory()));
  for (const std::string& directory : options.reloadDirectories) {
    settings.reloadDirectories.push_back(CanonicalDirectory(directory));
  }
  // The same number sizes httplib's connection pool below.
  settings.batchWorkers = threads;
  settings.maxBody = *maxBody;
  GroupingService service(tables, std::move(settings));

  // Declared after the tables and the service, so it is destroyed before them.
  httplib::Server server;
  // Not httplib's default, which adds SO_REUSEPORT: a second server on the
  // same port must fail to start rather than take half of its connections.
  server.set_socket_options([](socket_t socket) {
    const int yes = 1;
    // SO_REUSEADDR lets a restarted server bind while old connections on the port are still in
    // TIME_WAIT.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // httplib calls this when it starts listening and owns the pool it returns. A connection keeps
  // its worker while it stays open, which is why the limits on requests and idle time below
  // matter.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Answers go out at once rather than after the client's delayed ACK: wrk
  // on four connections got 91 requests/s without it, 115,000 with it.
  server.set_tcp_nodelay(true);
  server.set_keep_alive_max_count(kRequestsPerConnection);
  server.set_keep_alive_timeout(options.readTimeoutSeconds);
  server.set_read_timeout(options.readTimeoutSeconds, 0);
  server.set_write_timeout(options.readTimeoutSeconds, 0);
  server.set_payload_max_length(*maxBody);
  service.Install(server);

  // Both ways of binding are reduced to one number: the port in use, or -1 on failure. For port 0
  // it is the one the system picked, so the address printed below is the real one.
  const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                     : (server.bind_to_port(options.host, options.port)
                                            ? options.port
                                            : -1);
  if (port <= 0) {
    std::fprintf(stderr, "hrg serve: error: cannot listen on %s port %d\n", options.host.c_str(),
                 options.port);
    return 1;
  }
  if (!IsLoopback(options.host)) {
    std::fprintf(stderr, "hrg serve: warning: listening on %s: other machines can reach the "
                         "service%s\n",
                 options.host.c_str(), options.allowReload ? ", and reload its tables" : "");
  }
  std::fprintf(stderr, "hrg serve: listening on %s (tables %s, %u threads)\n",
               UrlOf(options.host, port).c_str(), first->directory().c_str(), threads);
  // Gives up this function's share. Otherwise the first table set would stay in memory until the
  // end, even after a reload had replaced it.
  first.reset();
  {
    // Lives just as long as the server listens. Its destructor joins the waiter before "stopped"
    // is printed.
    const StopOnSignal stop(server);
    // Blocks until server.stop() is called and the workers have finished.
    server.listen_after_bind();
  }
  std::fprintf(stderr, "hrg serve: stopped\n");
  return 0;
}

}  // namespace

void AddServeCommand(CLI::App& app, int& exitCode) {
  // Shared because parsing happens after this function returns: the options write into this
  // object, and the callback's copy of the pointer keeps it alive.
  auto options = std::make_shared<ServeOptions>();
  options->refdata = DefaultRefdataDirectory();
  CLI::App* command = app.add_subcommand(
      "serve",
      "Serve grouping over HTTP: POST /v1/group takes a request (or a batch of JSON Lines) and "
      "answers with the plug-in's response; GET / is a what-if page for one case; GET "
      "/openapi.json describes every endpoint. One line per request goes to stderr; SIGINT or "
      "SIGTERM stops it after the requests in flight.");
  command->add_option("--refdata", options->refdata, kRefdataOptionHelp);
  command->add_option("--key", options->key,
                      "Table key (default: $HRG_TABLE_KEY, else the standard key)");
  command->add_option("--host", options->host,
                      "Address to listen on; other than loopback, other machines can reach it")
      ->capture_default_str();
  command->add_option("--port", options->port, "Port to listen on; 0 picks a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  // The range starts at 1, so a user cannot pass 0, which RunServe takes as a request for the
  // default.
  command
      ->add_option("--threads", options->threads,
                   "Worker threads: connections served at once, and threads that group one "
                   "batch (default: one per core, at least 8)")
      ->check(CLI::Range(1u, 1024u));
  // Kept as text and parsed in RunServe, so a bad size passes the command line parser and ends
  // there with exit code 2.
  command
      ->add_option("--max-body", options->maxBody,
                   "Largest request body, e.g. 16MiB, 512KiB, 1000000 (K, M, G and KiB, MiB, "
                   "GiB count 1024s; KB, MB, GB 1000s); a larger one gets 413")
      ->capture_default_str();
  command
      ->add_option("--read-timeout", options->readTimeoutSeconds,
                   "Seconds a read or write of a connection may wait for the client, and a "
                   "connection may stay idle between requests")
      ->check(CLI::Range(1u, 3600u))
      ->capture_default_str();
  command->add_flag("--allow-reload", options->allowReload,
                    "Accept POST /v1/reload: prepare the tables again (from --refdata or a "
                    "--reload-dir) beside those in service and swap them in once ready");
  command->add_option("--reload-dir", options->reloadDirectories,
                      "A further directory that POST /v1/reload may name (repeatable)");
  // `exitCode` is captured by reference and must still exist when the command line is parsed.
  command->callback([options, &exitCode] { exitCode = RunServe(*options); });
}

}  // namespace hrg::cli
