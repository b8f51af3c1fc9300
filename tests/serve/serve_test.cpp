// hrg serve through a real server on a free loopback port: the answers
// against the plug-in and `hrg group`, the limits, slow clients, reloading
// and stopping.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "e2e/chost.h"
#include "serve/servehost.h"
#include "support/files.h"
#include "support/tablefixture.h"

namespace hrg::testing {
namespace {

// The names double as the example files' names, and their order fixes the order of the requests
// and of the joined examples: the first line of those comes from apc.jsonl.
constexpr const char* kModes[] = {"apc", "nac", "em", "acc", "ncc", "pcc", "nrd"};
constexpr const char* kJson = "application/json";
constexpr const char* kJsonLines = "application/x-ndjson";

// The closing slash matters, since callers append file names directly.
std::string SampleDirectory() { return std::string(HRG_BINARY_DIR) + "/data/sample/"; }

std::string ExampleFile(const std::string& mode) {
  return std::string(HRG_SOURCE_DIR) + "/examples/" + mode + ".jsonl";
}

// Every example request of every mode, in file order.
std::vector<std::string> ExampleRequests() {
  std::vector<std::string> requests;
  for (const char* mode : kModes) {
    for (const std::string& line : Lines(ReadFile(ExampleFile(mode)))) {
      // Blank lines are left out so that each request has exactly one answer line when the
      // requests are sent as a batch.
      if (!line.empty()) requests.push_back(line);
    }
  }
  return requests;
}

// The plug-in itself, loaded from its library, prepared with `directory`.
class Plugin {
 public:
  explicit Plugin(const std::string& directory) {
    char error[512] = "";
    // Prepare is reached only when the library was opened, as && stops at the first failure. The
    // error text is not passed on; callers see just loaded().
    loaded_ = HrgHostOpen(&host_, HRG_PLUGIN_PATH, error, sizeof error) == 1 &&
              host_.Prepare(directory.c_str()) == 1;
  }
  ~Plugin() { HrgHostClose(&host_); }
  bool loaded() const { return loaded_; }
  // The count that comes back includes the closing NUL, so 121 means 120 characters of answer.
  // Zero or a negative count gives an empty string, which then fails the comparison with a real
  // answer.
  std::string Process(const std::string& request) {
    std::vector<char> buffer(1 << 20);
    const int produced = host_.Process(0, request.c_str(), buffer.data(), buffer.size());
    return produced > 0 ? std::string(buffer.data(), static_cast<size_t>(produced) - 1) : "";
  }

 private:
  // Zeroed at the start because the destructor hands it to HrgHostClose even when opening failed.
  HrgHost host_{};
  bool loaded_ = false;
};

// Gives what `hrg group` prints for the batch, the reference for the server's JSON Lines answers.
// The batch goes through a file in a directory of its own; a non-zero exit is recorded as a
// failure, but the output is still returned.
std::string GroupBatchWithTool(const std::string& batch, const std::vector<std::string>& extra) {
  TempDir scratch;
  WriteFile(scratch.path() + "batch.jsonl", batch);
  std::vector<std::string> arguments = {"group", scratch.path() + "batch.jsonl", "-q"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  const CliResult result = RunCli(arguments);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

// The sample triggers with every HRG they assign renamed (its last letter
// becomes "Y"): a second table set whose answers differ from the sample's
// wherever a trigger decides. The sample's trigger file has no quoted cells.
std::string RenameHrgs(const std::string& triggers) {
  std::string edited;
  bool header = true;
  for (std::string line : Lines(triggers)) {
    size_t hrg = 0;
    // After four commas hrg stands at the start of the fifth column. In "a,b,c,d,XA01Z,1" it ends
    // at 7, the next comma is at 13, and position 12 turns from 'Z' to 'Y'.
    for (int comma = 0; comma < 4 && hrg != std::string::npos; ++comma) {
      hrg = line.find(',', hrg == 0 ? 0 : hrg + 1);
    }
    const size_t end = hrg == std::string::npos ? hrg : line.find(',', hrg + 1);
    // The header, rows with too few columns and rows with an empty fifth cell pass unchanged. The
    // cell needs a comma after it, so the column may not be the last.
    if (!header && end != std::string::npos && end > hrg + 1) line[end - 1] = 'Y';
    header = false;
    edited += line + "\n";
  }
  return edited;
}

TEST(ServeTest, EveryExampleOverHttpEqualsCsProcessByteForByte) {
  // The plug-in is prepared with the sample tables and called directly, so any byte the server
  // adds, drops or reorders shows up against it.
  Plugin plugin(SampleDirectory());
  ASSERT_TRUE(plugin.loaded());
  ServeProcess serve;
  ASSERT_TRUE(serve.listening()) << serve.Log();
  auto client = serve.Client();
  const std::vector<std::string> requests = ExampleRequests();
  // Without this floor, empty example files would let the loop below pass without checking much.
  ASSERT_GT(requests.size(), 50u);
  for (const std::string& request : requests) {
    // Also with a charset, which a JSON body may name.
    for (const char* type : {kJson, "application/json; charset=utf-8"}) {
      const httplib::Result answer = client->Post("/v1/group", request, type);
      ASSERT_TRUE(answer) << request;
      EXPECT_EQ(answer->status, 200) << request;
      // The answer's type stays the plain one even when the request named a charset.
      EXPECT_EQ(answer->get_header_value("Content-Type"), kJson);
      EXPECT_EQ(answer->body, plugin.Process(request)) << request;
    }
  }
}

// What a client library would not send: a body of no type is one request;
// a POST with no length gets 411 at once, not after the read timeout.
TEST(ServeTest, BodyOfNoTypeIsOneRequestAndPostOfNoLengthGets411) {
  ServeProcess serve;
  ASSERT_TRUE(serve.listening()) << serve.Log();
  Plugin plugin(SampleDirectory());
  ASSERT_TRUE(plugin.loaded());
  const std::string request = Lines(ReadFile(ExampleFile("nac"))).front();
  // The head asks the server to close after its answer, because ReadUntilClosed would otherwise
  // wait on a connection kept alive. It ends after a full header line, so each case adds its own
  // headers and the blank line.
  const std::string head = "POST /v1/group HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  struct Case {
    const char* name;
    std::string sent;
    const char* statusLine;
    std::string body;  // a part of the answer's body
  };
  const Case cases[] = {
      {"no type", head + "Content-Length: " + std::to_string(request.size()) + "\r\n\r\n" + request,
       "HTTP/1.1 200 OK", plugin.Process(request)},
      {"no length", head + "Content-Type: application/json\r\n\r\n", "HTTP/1.1 411 Length Required",
       "needs a Content-Length"},
  };
  for (const Case& each : cases) {
    const auto start = std::chrono::steady_clock::now();
    RawConnection connection(serve.port());
    ASSERT_TRUE(connection.Send(each.sent)) << each.name;
    bool closed = false;
    const std::string answer = connection.ReadUntilClosed(std::chrono::seconds(10), closed);
    // Two seconds is well under the ten the read may take, so an answer that came only after a
    // long wait for a body fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << each.name;
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), each.statusLine) << each.name;
    // The + 4 steps over the blank line that ends the head, so a text in the headers cannot pass
    // for one in the body.
    EXPECT_NE(answer.substr(answer.find("\r\n\r\n") + 4).find(each.body), std::string::npos)
        << each.name << ": " << answer;
  }
}

TEST(ServeTest, JsonLinesBatchEqualsHrgGroupLineForLine) {
  ServeProcess serve({"--threads", "4"});
  ASSERT_TRUE(serve.listening()) << serve.Log();
  auto client = serve.Client();
  std::string examples;
  for (const char* mode : kModes) examples += ReadFile(ExampleFile(mode));
  // Lines that are not requests, each with its own input error; blank lines,
  // CR line ends, a byte order mark and a last line without its '\n'.
  const std::string awkward =
      "\xEF\xBB\xBF" + Lines(examples).front() + "\r\n" +
      "not json\n"
      "\n"
      "[1,2]\n"
      "{\"Group\":7,\"Spell\":{}}\n"
      "{\"Spell\":{\"Id\":\"no-mode\",\"Episodes\":[{\"Id\":\"1\",\"Age\":\"40\"}]}}\n"
      "   \t\n"
      "{\"Group\":\"APC\",\"Spell\":{\"Id\":\"cut\"" + "\n" + Lines(examples).back();
  // Larger than one block of lines, so that several threads group it.
  std::string large;
  while (large.size() < 600 * 1024) large += examples;
  struct Batch {
    const char* name;
    std::string text;
    std::string mode;
  };
  // The awkward lines go in twice because a mode in the query changes what a line without "Group"
  // means: the same bytes are then grouped as EM. Expectations come from the tool, so this fixes
  // that the two agree, not the wording of each error.
  const Batch batches[] = {
      {"examples", examples, ""},
      {"awkward lines", awkward, ""},
      {"awkward lines with a mode", awkward, "EM"},
      {"large", large, ""},
      {"empty", "", ""},
  };
  for (const Batch& batch : batches) {
    const std::string path = batch.mode.empty() ? "/v1/group" : "/v1/group?mode=" + batch.mode;
    const httplib::Result answer = client->Post(path, batch.text, kJsonLines);
    ASSERT_TRUE(answer) << batch.name;
    EXPECT_EQ(answer->status, 200) << batch.name;
    EXPECT_EQ(answer->get_header_value("Content-Type"), kJsonLines) << batch.name;
    // The tool gets --mode only when the query has one, so both sides start from the same setting.
    std::vector<std::string> toolOptions;
    if (!batch.mode.empty()) toolOptions = {"--mode", batch.mode};
    const std::string expected = GroupBatchWithTool(batch.text, toolOptions);
    EXPECT_EQ(answer->body.size(), expected.size()) << batch.name;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts in full, more than 600
    // KiB each for the large batch. The size check above still tells how far apart they are.
    EXPECT_TRUE(answer->body == expected) << batch.name << "\n" << answer->body.substr(0, 2000);
  }
}

TEST(ServeTest, ClientsThatGoAwayMidBatchLeaveTheServerServingAndStoppingCleanly) {
  ServeProcess serve({"--threads", "4"});
  ASSERT_TRUE(serve.listening()) << serve.Log();
  std::string examples;
  for (const char* mode : kModes) examples += ReadFile(ExampleFile(mode));
  std::string large;
  while (large.size() < 2 * 1024 * 1024) large += examples;
  // The length names the whole batch, so the server goes on waiting for the rest when the first
  // client leaves halfway.
  const std::string head = "POST /v1/group HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                           "application/x-ndjson\r\nContent-Length: " +
                           std::to_string(large.size()) + "\r\n\r\n";
  {
    // Gone after several blocks of the body were grouped.
    RawConnection uploading(serve.port());
    ASSERT_TRUE(uploading.Send(head + large.substr(0, large.size() / 2)));
  }
  {
    // Gone after the first bytes of the answer.
    RawConnection reading(serve.port());
    // The whole request is sent this time, so the break comes while the server is grouping or
    // writing.
    ASSERT_TRUE(reading.Send(head + large));
    bool closed = false;
    // Returns after 50 ms at the latest, whatever has arrived by then; closed is not looked at, as
    // either outcome will do.
    reading.ReadUntilClosed(std::chrono::milliseconds(50), closed);
  }
  const std::string request = Lines(examples).front();
  const httplib::Result answer = serve.Client()->Post("/v1/group", request, kJson);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  // Exit code 0 shows that neither broken connection crashed the server or kept it from ending.
  EXPECT_EQ(serve.Stop(SIGTERM), 0) << serve.Log();
}

TEST(ServeTest, BodyLimitTakesExactlyMaxBodyAndServesOnAfterARefusal) {
  ServeProcess serve({"--max-body", "1KiB"});
  ASSERT_TRUE(serve.listening()) << serve.Log();
  auto client = serve.Client();
  const std::string request = Lines(ReadFile(ExampleFile("em"))).front();
  // Guards the subtraction below: it is unsigned, and a longer request would wrap it into a huge
  // padding.
  ASSERT_LT(request.size(), 1024u);
  // Spaces after a JSON value are allowed, so the padding brings the body to exactly 1024 bytes
  // without changing the request. A request of 700 bytes gets 324 of them.
  const std::string atLimit = request + std::string(1024 - request.size(), ' ');
  const httplib::Result whole = client->Post("/v1/group", atLimit, kJson);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  // One more space makes 1025 bytes, the smallest body over the limit.
  const httplib::Result over = client->Post("/v1/group", atLimit + " ", kJson);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 413);
  EXPECT_NE(over->body.find("1024 bytes"), std::string::npos) << over->body;
  // Sent through a new client, so the result does not depend on what became of the connection that
  // was refused.
  const httplib::Result after = serve.Client()->Post("/v1/group", request, kJson);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST(ServeTest, StalledClientsAreDroppedAfterTheReadTimeoutWhileOthersAreServed) {
  // Three threads for two stalled connections: even if each of them holds a thread until its
  // timeout, one is left for the other clients.
  ServeProcess serve({"--read-timeout", "1", "--threads", "3"});
  ASSERT_TRUE(serve.listening()) << serve.Log();
  const std::string request = Lines(ReadFile(ExampleFile("em"))).front();
  // Half a head, and a whole head with half its body; then nothing more.
  RawConnection halfHead(serve.port());
  RawConnection halfBody(serve.port());
  ASSERT_TRUE(halfHead.connected() && halfBody.connected());
  ASSERT_TRUE(halfHead.Send("POST /v1/group HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Ty"));
  ASSERT_TRUE(halfBody.Send("POST /v1/group HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                            "application/json\r\nContent-Length: " +
                            std::to_string(request.size()) + "\r\n\r\n" +
                            request.substr(0, request.size() / 2)));
  // The clock starts once both clients have gone quiet, and it covers the twenty requests and the
  // wait for both closings.
  const auto start = std::chrono::steady_clock::now();
  // Others are served meanwhile, each on a connection of its own.
  for (int i = 0; i < 20; ++i) {
    const httplib::Result answer = serve.Client()->Post("/v1/group", request, kJson);
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->status, 200);
  }
  // The bound is for all twenty together; if each had to wait out a stalled client, they would
  // take far longer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Read one after the other, but both timeouts have been running since the start, so the second
  // wait adds little.
  for (RawConnection* stalled : {&halfHead, &halfBody}) {
    bool closed = false;
    stalled->ReadUntilClosed(std::chrono::seconds(10), closed);
    EXPECT_TRUE(closed) << "a stalled connection was kept open";
  }
  // Dropped after about the timeout (a read may wait twice: for the start of
  // a request, then for its rest), not long before or after it.
  const auto waited = std::chrono::steady_clock::now() - start;
  // The timeout is 1 second; 900 ms leaves room for the little time that passed between sending
  // and starting the clock.
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  // Two waits of 1 second each make 2; the rest is room for a slow machine.
  EXPECT_LT(waited, std::chrono::seconds(6));
}

TEST(ServeTest, TwentyReloadsBetweenTwoTableSetsWhileEightClientsGroup) {
  TempDir edited;
  const std::string other = PackEditedSample(edited, "TriggerAndRulesToHrg.csv", RenameHrgs);
  const std::vector<std::string> requests = ExampleRequests();
  std::string batch;
  for (const std::string& request : requests) batch += request + "\n";
  // What the plug-in answers with each table set, line by line.
  const std::vector<std::string> fromSampleTables = Lines(GroupBatchWithTool(batch, {}));
  const std::vector<std::string> fromOtherTables =
      Lines(GroupBatchWithTool(batch, {"--refdata", other}));
  // The answers are matched to requests by index, so each batch must give exactly one line for
  // each request.
  ASSERT_EQ(fromSampleTables.size(), requests.size());
  ASSERT_EQ(fromOtherTables.size(), requests.size());
  std::vector<std::pair<std::string, std::string>> expected;  // sample, renamed
  size_t differing = 0;
  for (size_t i = 0; i < requests.size(); ++i) {
    expected.emplace_back(fromSampleTables[i], fromOtherTables[i]);
    if (expected.back().first != expected.back().second) ++differing;
  }
  // Only requests with two different answers can tell which table set was in use, so the test
  // would prove little with few of them.
  ASSERT_GT(differing, 10u) << "the two table sets must answer some cases differently";

  // Eight clients and the one that reloads keep nine connections; twelve threads let each have one
  // of its own. The server starts on the sample tables, and the other set must be allowed by name.
  ServeProcess serve({"--threads", "12", "--allow-reload", "--reload-dir", other});
  ASSERT_TRUE(serve.listening()) << serve.Log();
  constexpr int kClients = 8;
  // This and the deadline only stop a run that goes wrong; normally the clients end soon after the
  // last reload.
  constexpr int kMostRequestsPerClient = 20000;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::atomic<bool> reloading{true};
  // Atomic because all clients add to them. Failures are counted in the threads and judged after
  // the join.
  std::atomic<long> fromSample{0}, fromRenamed{0}, wrong{0}, failed{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    // Everything is shared by reference but c, which is copied because the loop changes it while
    // the threads start.
    clients.emplace_back([&, c] {
      auto client = serve.Client();
      for (int i = 0; i < kMostRequestsPerClient && std::chrono::steady_clock::now() < deadline;
           ++i) {
        // Each client sends at least 51 requests (i from 0 to 50) even if the reloads are over
        // sooner, unless the deadline comes first.
        if (!reloading && i > 50) break;
        // The factor spreads the clients over the list: with 100 requests, client 0 would start at
        // 0, client 1 at 19 and client 2 at 38.
        const size_t which = static_cast<size_t>(c * 7919 + i) % requests.size();
        const httplib::Result answer = client->Post("/v1/group", requests[which], kJson);
        if (!answer || answer->status != 200) {
          ++failed;
          continue;
        }
        const bool isSample = answer->body == expected[which].first;
        const bool isRenamed = answer->body == expected[which].second;
        // An answer made partly from one set and partly from the other equals neither text and is
        // counted here.
        if (!isSample && !isRenamed) ++wrong;
        // Where both sets answer alike, the answer says nothing about which was used, so it is
        // left out of both counts.
        if (expected[which].first != expected[which].second) {
          if (isSample) ++fromSample;
          if (isRenamed) ++fromRenamed;
        }
      }
    });
  }
  auto admin = serve.Client();
  const std::string directories[] = {other, SampleDirectory()};
  for (int reload = 0; reload < 20; ++reload) {
    // Even rounds load the renamed tables and odd ones the sample. As the server began with the
    // sample, each of the twenty reloads really changes the tables, and the last one brings the
    // sample back.
    const std::string& directory = directories[reload % 2];
    const httplib::Result answer =
        admin->Post("/v1/reload", "{\"Refdata\":\"" + directory + "\"}", kJson);
    ASSERT_TRUE(answer) << reload;
    ASSERT_EQ(answer->status, 200) << answer->body;
    EXPECT_NE(answer->body.find("\"Directory\":\"" + directory + "\""), std::string::npos)
        << answer->body;
    // Gives the clients time to group with the new tables before the next change; without it one
    // of the two sets might hardly be seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Must come before the joins, or the clients would run on to their request limit or the
  // deadline.
  reloading = false;
  for (std::thread& client : clients) client.join();
  EXPECT_EQ(wrong, 0) << "answers that neither table set gives";
  EXPECT_EQ(failed, 0);
  // Both counts must be above zero, which shows that the reloads took effect while the clients
  // were grouping.
  EXPECT_GT(fromSample, 0);
  EXPECT_GT(fromRenamed, 0);
  const httplib::Result health = admin->Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_NE(health->body.find("\"Reloads\":20"), std::string::npos) << health->body;
}

TEST(ServeTest, FailedReloadKeepsServingTheTablesInService) {
  TempDir broken;
  // Only these three files are copied, so the directory is an incomplete table set and the reload
  // must stop at a missing file.
  for (const char* file : {"ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc"}) {
    std::filesystem::copy_file(SampleDirectory() + file, broken.path() + file);
  }
  // Lists the rules name are missing: a LoadError.
  TempDir dangling;
  // Lists.csv keeps its header and loses its rows. The files are all there and readable, so this
  // reload gets further than the first case and fails when the rules look for their lists.
  const std::string danglingTables = PackEditedSample(dangling, "Lists.csv", [](const std::string&) {
    return std::string("ListName,Code,Value\n");
  });
  // Both directories have to be allowed, since a directory that is not is refused with 403 before
  // its tables matter.
  ServeProcess serve({"--allow-reload", "--reload-dir", broken.path(), "--reload-dir",
                      danglingTables});
  ASSERT_TRUE(serve.listening()) << serve.Log();
  auto client = serve.Client();
  const std::string request = Lines(ReadFile(ExampleFile("apc"))).front();
  // Taken before any reload: the answer and the health text that must be the same after each
  // failure.
  const httplib::Result before = client->Post("/v1/group", request, kJson);
  const httplib::Result healthBefore = client->Get("/v1/health");
  ASSERT_TRUE(before && healthBefore);
  struct Case {
    const char* name;
    std::string directory;
    const char* reason;
  };
  const Case cases[] = {
      {"missing files", broken.path(), "missing reference-data file"},
      {"a dangling reference", danglingTables, "could not be linked"},
  };
  for (const Case& each : cases) {
    const httplib::Result answer =
        client->Post("/v1/reload", "{\"Refdata\":\"" + each.directory + "\"}", kJson);
    ASSERT_TRUE(answer) << each.name;
    EXPECT_EQ(answer->status, 409) << each.name;
    EXPECT_NE(answer->body.find(each.reason), std::string::npos) << each.name << answer->body;
    EXPECT_NE(answer->body.find("\"reasons\":["), std::string::npos) << answer->body;
    // Asked again after each failed reload, so a set that was put in service partly would show in
    // the case that caused it.
    const httplib::Result after = client->Post("/v1/group", request, kJson);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->body, before->body) << each.name;
  }
  const httplib::Result healthAfter = client->Get("/v1/health");
  ASSERT_TRUE(healthAfter);
  // Compares from "Files" to the end of the text, so fields that come earlier in it may differ
  // between the two calls. Anything that changes with time must stay ahead of "Files".
  const auto tablesOf = [](const std::string& health) {
    return health.substr(health.find("\"Files\""));
  };
  EXPECT_EQ(tablesOf(healthAfter->body), tablesOf(healthBefore->body));
  // Failed attempts are not counted as reloads.
  EXPECT_NE(healthAfter->body.find("\"Reloads\":0"), std::string::npos);
}

TEST(ServeTest, HealthGivesTheSha256OfEveryTableFile) {
  ServeProcess serve;
  ASSERT_TRUE(serve.listening()) << serve.Log();
  const httplib::Result health = serve.Client()->Get("/v1/health");
  ASSERT_TRUE(health);
  TempDir scratch;
  // The list holds the names of the plain tables; the digests are of the files as they lie on
  // disk, with .enc added.
  for (const char* file : kPlainTableNames) {
    const std::string name = std::string(file) + ".enc";
    // sha256sum is the reference the digests must agree with.
    const std::string command =
        "sha256sum '" + SampleDirectory() + name + "' > '" + scratch.path() + "sum'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // sha256sum prints the digest as 64 hex digits and then the file name, so the first 64
    // characters are the digest.
    const std::string sum = ReadFile(scratch.path() + "sum").substr(0, 64);
    // Looks for the whole object, name and digest together, so that a right digest listed under
    // another file does not pass.
    EXPECT_NE(health->body.find("{\"File\":\"" + name + "\",\"Sha256\":\"" + sum + "\"}"),
              std::string::npos)
        << name << " " << health->body;
  }
}

TEST(ServeTest, StopFinishesTheRequestInFlightThenEndsCleanly) {
  ServeProcess serve;
  ASSERT_TRUE(serve.listening()) << serve.Log();
  const std::string request = Lines(ReadFile(ExampleFile("apc"))).front();
  Plugin plugin(SampleDirectory());
  ASSERT_TRUE(plugin.loaded());
  RawConnection inFlight(serve.port());
  ASSERT_TRUE(inFlight.connected());
  // The length covers the whole request but only its first 40 characters follow, which leaves the
  // server in the middle of reading the body.
  ASSERT_TRUE(inFlight.Send("POST /v1/group HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: application/json\r\nContent-Length: " +
                            std::to_string(request.size()) + "\r\n\r\n" +
                            request.substr(0, 40)));
  // The head is read once the server has begun on it.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Stop waits for the server to end, and the server waits for the rest of the body, so stopping
  // needs a thread of its own. On this one it would hold up the very bytes that let the request
  // finish.
  std::thread stopper([&serve] { EXPECT_EQ(serve.Stop(SIGTERM), 0) << serve.Log(); });
  // Gives the signal time to arrive, so that the second half of the body is sent to a server that
  // is already stopping.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(inFlight.Send(request.substr(40)));
  bool closed = false;
  const std::string answer = inFlight.ReadUntilClosed(std::chrono::seconds(10), closed);
  // Joined before the log and the port are looked at, because both checks are about a server that
  // has ended.
  stopper.join();
  EXPECT_TRUE(closed);
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
  // The whole body must be there: a request caught by the stop gets the same bytes as any other.
  EXPECT_EQ(answer.substr(answer.find("\r\n\r\n") + 4), plugin.Process(request));
  EXPECT_NE(serve.Log().find("stopping"), std::string::npos) << serve.Log();
  EXPECT_FALSE(RawConnection(serve.port()).connected()) << "still listening after the stop";
}

TEST(ServeTest, UnusableTablesOrOptionsStopTheStartWithTheReason) {
  TempDir empty;
  // A port that is taken.
  httplib::Server taken;
  const int takenPort = taken.bind_to_any_port("127.0.0.1");
  ASSERT_GT(takenPort, 0);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    const char* reason;
  };
  // The exit codes differ by cause: 2 for an option whose value cannot be read, 1 for a start that
  // fails on its tables, its key or its port.
  const Case cases[] = {
      {"no tables", {"--refdata", empty.path()}, 1, "missing reference-data file"},
      {"a wrong key", {"--key", "not-the-key"}, 1, "table key"},
      {"a body limit that is no size", {"--max-body", "12XB"}, 2, "not a size"},
      {"a port in use", {"--port", std::to_string(takenPort)}, 1, "cannot listen"},
  };
  for (const Case& each : cases) {
    // The server must end by itself here, so it is run to its end like a command and its error
    // output searched for the reason.
    const CliResult result = RunServeToEnd(each.arguments);
    EXPECT_EQ(result.exitCode, each.exitCode) << each.name << "\n" << result.err;
    EXPECT_NE(result.err.find(each.reason), std::string::npos) << each.name << "\n" << result.err;
  }
}

TEST(ServeTest, PageIsServedWholeFromTheBinaryWithNothingFromOutside) {
  ServeProcess serve;
  ASSERT_TRUE(serve.listening()) << serve.Log();
  auto client = serve.Client();
  const std::string page = std::string(HRG_SOURCE_DIR) + "/tools/serve/page/";
  const std::pair<const char*, const char*> files[] = {
      {"/", "index.html"}, {"/page.css", "page.css"}, {"/page.js", "page.js"}};
  for (const auto& [path, file] : files) {
    const httplib::Result answer = client->Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 200) << path;
    // Byte for byte the files of the source tree, so a server built before an edit to the page
    // fails here.
    EXPECT_EQ(answer->body, ReadFile(page + file)) << path;
    // With default-src 'none' the browser loads only what the policy goes on to allow by name, so
    // this must stay its fallback.
    EXPECT_NE(answer->get_header_value("Content-Security-Policy").find("default-src 'none'"),
              std::string::npos);
    // A plain search of the text, so even a comment, a link or an XML namespace that contains
    // "http:" fails the test.
    for (const char* outside : {"http:", "https:", "//cdn", "@import"}) {
      EXPECT_EQ(answer->body.find(outside), std::string::npos) << path << " names " << outside;
    }
  }
}

}  // namespace
}  // namespace hrg::testing
