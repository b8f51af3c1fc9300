// Every status of hrg serve's interface, each checked against the OpenAPI
// description the server gives: what comes is described, and everything
// described comes.
// clang-format off
#include "plugin/json.h"
#include <rapidjson/pointer.h>
#include <rapidjson/schema.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "serve/servehost.h"
#include "support/files.h"

namespace hrg::testing {
namespace {

constexpr const char* kJson = "application/json";
constexpr const char* kJsonLines = "application/x-ndjson";
constexpr const char* kProblem = "application/problem+json";
// The main server gets this as --max-body, so 65536 bytes is the most it takes. The body that must
// be refused is one byte longer, and the text expected in that refusal is built from the same
// constant, so the three change together. The batch of examples has to stay below it.
constexpr size_t kMaxBody = 64 * 1024;

// Two servers run because one answer depends on the start options: POST /v1/reload gives 404 only
// where --allow-reload was not given.
enum class Server { Main, NoReload };

// One exchange with the server and what must come of it.
struct Exchange {
  const char* name;
  Server server;
  std::string method;
  std::string path;
  std::string contentType;  // empty: no Content-Type
  std::string body;
  int status;
  // Looked for in the raw body, so quotes inside it must be written as JSON escapes them, with a
  // backslash. It is compared only for statuses from 400 up, and an empty text matches any body.
  std::string detail;  // a part of a problem's "detail"
  httplib::Headers headers = {};
};

// A JSON Pointer separates its tokens with '/', so a path or media type used as one token must
// hide its own: "/v1/group" becomes "~1v1~1group". Going through the input once, character by
// character, keeps a '~' that was just written from being escaped again.
std::string EscapePointerToken(std::string token) {
  std::string escaped;
  for (const char c : token) {
    if (c == '~') {
      escaped += "~0";
    } else if (c == '/') {
      escaped += "~1";
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

// Checks responses against the OpenAPI document and counts which of its
// responses occurred.
class OpenApiChecker {
 public:
  // Every member under a path is taken as an operation with a "responses" object, so the
  // description must hold nothing else beside its methods. Each response becomes a key such as
  // "post /v1/group 200".
  explicit OpenApiChecker(const std::string& text) {
    document_.Parse(text.c_str());
    EXPECT_FALSE(document_.HasParseError()) << "/openapi.json is not JSON";
    EXPECT_STREQ(document_["openapi"].GetString(), "3.1.0");
    for (auto& path : document_["paths"].GetObject()) {
      for (auto& operation : path.value.GetObject()) {
        for (auto& response : operation.value["responses"].GetObject()) {
          documented_.insert(Key(path.name.GetString(), operation.name.GetString(),
                                 response.name.GetString()));
        }
      }
    }
  }

  // The operation's response for `status` with `type` must exist, and the
  // body match its schema (for JSON Lines each line its line schema). A
  // path or method the document has no operation for, and a POST without
  // a length, must get a problem, as the description says.
  void Check(const Exchange& exchange, const httplib::Response& answer) {
    // The description knows paths without their query: "/v1/group?mode=EM" is looked up as
    // "/v1/group". Without a '?' find gives npos and substr keeps the whole path.
    const std::string path = exchange.path.substr(0, exchange.path.find('?'));
    std::string method = exchange.method;
    // OpenAPI writes its method names in lower case, while the exchanges have them as HTTP sends
    // them.
    std::transform(method.begin(), method.end(), method.begin(), ::tolower);
    std::string type = answer.get_header_value("Content-Type");
    type = type.substr(0, type.find(';'));
    const std::string operation = "/paths/" + EscapePointerToken(path) + "/" + method;
    // GET on /v1/group, for example, looks for /paths/~1v1~1group/get, finds nothing, and must
    // then have got 404, 405 or 411 with a Problem body. This branch returns before seen_ is
    // touched, so such answers never count as a documented response that occurred.
    if (rapidjson::Pointer(operation.c_str()).Get(document_) == nullptr || answer.status == 411) {
      EXPECT_TRUE(answer.status == 404 || answer.status == 405 || answer.status == 411)
          << exchange.name;
      Validate(exchange.name, "/components/schemas/Problem", answer.body);
      return;
    }
    const std::string status = std::to_string(answer.status);
    std::string response = operation + "/responses/" + status;
    const rapidjson::Value* found = rapidjson::Pointer(response.c_str()).Get(document_);
    // A failed ASSERT leaves only this function, so the caller goes on with the next exchange.
    ASSERT_NE(found, nullptr) << exchange.name << ": status " << status << " is not documented";
    // A shared response is given as "#/..." and the + 1 drops the '#', which leaves a plain
    // pointer for the lookups below. One step is followed; a reference to a further reference
    // would not be resolved.
    if (found->HasMember("$ref")) response = (*found)["$ref"].GetString() + 1;
    // Recorded under the operation and not under the shared response it may refer to, so each
    // operation must show its own statuses. Recording before the content type is checked keeps a
    // wrong type from being reported a second time as a missing status.
    seen_.insert(Key(path, method, status));
    const std::string content = response + "/content/" + EscapePointerToken(type);
    ASSERT_NE(rapidjson::Pointer(content.c_str()).Get(document_), nullptr)
        << exchange.name << ": " << type << " is not documented for " << status;
    // A JSON Lines body is not one JSON value, so its schema sits under x-line-schema and is
    // applied line by line. For types other than the three named here, such as those of the page,
    // only the type itself is checked.
    if (type == kJsonLines) {
      for (const std::string& line : Lines(answer.body)) {
        Validate(exchange.name, content + "/x-line-schema", line);
      }
    } else if (type == kJson || type == kProblem) {
      Validate(exchange.name, content + "/schema", answer.body);
    }
  }

  // Documented responses that did not occur; `skip` (path, method, status)
  // aside.
  std::vector<std::string> Missing(const std::set<std::string>& skip) const {
    // Both sets hold strings made by Key, so a plain lookup is enough. The result comes in the
    // sorted order of documented_.
    std::vector<std::string> missing;
    for (const std::string& key : documented_) {
      if (seen_.count(key) == 0 && skip.count(key) == 0) missing.push_back(key);
    }
    return missing;
  }

  // The constructor, Check and the caller's skip set must all build their keys here, with the
  // method in lower case and the path without its query; otherwise the sets would not match.
  static std::string Key(const std::string& path, const std::string& method,
                         const std::string& status) {
    return method + " " + path + " " + status;
  }

 private:
  // The whole document is the schema document, so that its $refs resolve;
  // its root refers to the schema at `pointer`.
  void Validate(const char* name, const std::string& pointer, const std::string& body) {
    // Building a schema document goes through a copy of the whole description, so it is done once
    // for each pointer and kept for later bodies.
    auto cached = schemas_.find(pointer);
    if (cached == schemas_.end()) {
      rapidjson::Document wrapper;
      // A deep copy, because the "$ref" added next must not get into document_, which later
      // lookups and copies read.
      wrapper.CopyFrom(document_, wrapper.GetAllocator());
      // For a problem the root becomes {"$ref": "#/components/schemas/Problem", ...}. The
      // allocator makes the value copy the text, which is needed because the joined string is a
      // temporary.
      wrapper.AddMember("$ref", rapidjson::Value(("#" + pointer).c_str(), wrapper.GetAllocator()),
                        wrapper.GetAllocator());
      // The schema document keeps what it needs from the wrapper, so the wrapper may end with this
      // block.
      cached = schemas_.emplace(pointer, std::make_unique<rapidjson::SchemaDocument>(wrapper)).first;
    }
    rapidjson::Document instance;
    instance.Parse(body.c_str());
    ASSERT_FALSE(instance.HasParseError()) << name << ": the body is not JSON: " << body;
    // A validator collects state while it reads a value, so each body gets a new one; only the
    // schema document is shared.
    rapidjson::SchemaValidator validator(*cached->second);
    if (instance.Accept(validator)) return;
    rapidjson::StringBuffer where;
    validator.GetInvalidSchemaPointer().StringifyUriFragment(where);
    ADD_FAILURE() << name << ": the body does not match " << pointer << " at " << where.GetString()
                  << " (" << validator.GetInvalidSchemaKeyword() << "): " << body.substr(0, 500);
  }

  rapidjson::Document document_;
  std::set<std::string> documented_;
  std::set<std::string> seen_;
  std::map<std::string, std::unique_ptr<rapidjson::SchemaDocument>> schemas_;
};

// GET and OPTIONS send neither body nor type. Any method not named here goes out as OPTIONS, so a
// new method in the table needs a branch of its own.
httplib::Result Send(httplib::Client& client, const Exchange& exchange) {
  const std::string& method = exchange.method;
  const char* type = exchange.contentType.c_str();
  if (method == "GET") return client.Get(exchange.path, exchange.headers);
  if (method == "POST") return client.Post(exchange.path, exchange.headers, exchange.body, type);
  if (method == "PUT") return client.Put(exchange.path, exchange.headers, exchange.body, type);
  if (method == "PATCH") return client.Patch(exchange.path, exchange.headers, exchange.body, type);
  if (method == "DELETE") return client.Delete(exchange.path, exchange.headers, exchange.body, type);
  return client.Options(exchange.path, exchange.headers);
}

TEST(ServeInterfaceTest, EveryExchangeGetsItsDocumentedAnswerAndEveryDocumentedAnswerOccurs) {
  TempDir broken;  // a directory a reload may name, without tables
  ServeProcess main({"--allow-reload", "--reload-dir", broken.path(), "--max-body",
                     std::to_string(kMaxBody), "--threads", "4"});
  ServeProcess noReload;
  ASSERT_TRUE(main.listening()) << main.Log();
  ASSERT_TRUE(noReload.listening()) << noReload.Log();

  auto client = main.Client();
  const httplib::Result description = client->Get("/openapi.json");
  ASSERT_TRUE(description);
  OpenApiChecker checker(description->body);
  const httplib::Result health = client->Get("/v1/health");
  ASSERT_TRUE(health);
  // Whether this build can explain is taken from the server itself. The flag decides both the
  // statuses expected of /v1/explain and which documented ones may stay unseen.
  const bool explain = health->body.find("\"Explain\":true") != std::string::npos;

  const std::string examples =
      ReadFile(std::string(HRG_SOURCE_DIR) + "/examples/apc.jsonl") +
      ReadFile(std::string(HRG_SOURCE_DIR) + "/examples/em.jsonl");
  const std::string request = Lines(examples).front();
  // The last line is no request, yet the batch as a whole must still get 200, so the line schema
  // has to cover a line that reports an input error too.
  const std::string batch = examples + "not json\n";
  const std::string tooLarge(kMaxBody + 1, ' ');
  // With explanations off in this build, every explain answer but 413 is 501.
  const auto explained = [explain](int status) { return explain ? status : 501; };

  // Details can hold exact positions: in {"Group":"APC",} the comma is at offset 14 and the brace
  // that should have been a name at 15, hence "(offset 15)". A newly documented response needs a
  // row here, or the check for missing ones fails.
  const std::vector<Exchange> exchanges = {
      {"the page", Server::Main, "GET", "/", "", "", 200, ""},
      {"the page's style", Server::Main, "GET", "/page.css", "", "", 200, ""},
      {"the page's script", Server::Main, "GET", "/page.js", "", "", 200, ""},
      {"the description", Server::Main, "GET", "/openapi.json", "", "", 200, ""},
      {"the schema", Server::Main, "GET", "/v1/schema", "", "", 200, ""},
      {"the HRG texts", Server::Main, "GET", "/v1/hrg-texts", "", "", 200, ""},
      {"the examples", Server::Main, "GET", "/v1/examples", "", "", 200, ""},
      {"health", Server::Main, "GET", "/v1/health", "", "", 200, ""},
      {"one case", Server::Main, "POST", "/v1/group", kJson, request, 200, ""},
      {"a batch", Server::Main, "POST", "/v1/group", kJsonLines, batch, 200, ""},
      {"a batch with a mode", Server::Main, "POST", "/v1/group?mode=EM", kJsonLines,
       "{\"Spell\":{\"Episodes\":[{\"Id\":\"1\",\"Age\":\"30\"}]}}\n", 200, ""},
      {"not JSON", Server::Main, "POST", "/v1/group", kJson, "{\"Group\":\"APC\",}", 400,
       "not JSON: Missing a name for object member. (offset 15)"},
      {"an empty body", Server::Main, "POST", "/v1/group", kJson, "", 400, "(offset 0)"},
      {"not an object", Server::Main, "POST", "/v1/group", kJson, "[1]", 400, "JSON object"},
      {"no mode", Server::Main, "POST", "/v1/group", kJson, "{\"Spell\":{}}", 400,
       R"(names no \"Group\")"},
      {"a mode that is no text", Server::Main, "POST", "/v1/group", kJson,
       "{\"Group\":1,\"Spell\":{}}", 400, "must be a string"},
      {"too large", Server::Main, "POST", "/v1/group", kJson, tooLarge, 413,
       std::to_string(kMaxBody) + " bytes"},
      {"another type", Server::Main, "POST", "/v1/group", "text/plain", request, 415,
       "not text/plain"},
      {"a compressed body", Server::Main, "POST", "/v1/group", kJson, request, 415,
       "Content-Encoding: gzip", {{"Content-Encoding", "gzip"}}},
      {"explain one case", Server::Main, "POST", "/v1/explain", kJson, request, explained(200),
       explain ? "" : "not available"},
      {"explain a batch", Server::Main, "POST", "/v1/explain", kJsonLines, batch, explained(200),
       explain ? "" : "not available"},
      {"explain not JSON", Server::Main, "POST", "/v1/explain", kJson, "{", explained(400),
       explain ? "not JSON" : "not available"},
      {"explain too large", Server::Main, "POST", "/v1/explain", kJson, tooLarge, 413, "bytes"},
      {"explain another type", Server::Main, "POST", "/v1/explain", "text/csv", request,
       explained(415), explain ? "not text/csv" : "not available"},
      {"reload", Server::Main, "POST", "/v1/reload", "", "", 200, ""},
      {"reload the same directory by name", Server::Main, "POST", "/v1/reload", kJson,
       "{\"Refdata\":\"" + std::string(HRG_BINARY_DIR) + "/data/sample\"}", 200, ""},
      {"reload from nowhere allowed", Server::Main, "POST", "/v1/reload", kJson,
       "{\"Refdata\":\"/tmp\"}", 403, "--reload-dir"},
      {"reload from a directory without tables", Server::Main, "POST", "/v1/reload", kJson,
       "{\"Refdata\":\"" + broken.path() + "\"}", 409, "missing reference-data file"},
      {"reload with a body that is no document", Server::Main, "POST", "/v1/reload", kJson,
       "{\"Refdata\":", 400, "JSON object"},
      {"reload naming no text", Server::Main, "POST", "/v1/reload", kJson, "{\"Refdata\":3}", 400,
       "must be a string"},
      {"reload with another type", Server::Main, "POST", "/v1/reload", "text/plain", "x", 415,
       "application/json"},
      {"reload when it is off", Server::NoReload, "POST", "/v1/reload", "", "", 404,
       "--allow-reload"},
      {"nothing there", Server::Main, "GET", "/v2/group", "", "", 404, "nothing at /v2/group"},
      {"GET where POST goes", Server::Main, "GET", "/v1/group", "", "", 405, "allowed: POST"},
      {"POST where GET goes", Server::Main, "POST", "/v1/health", kJson, "{}", 405,
       "allowed: GET, HEAD"},
      {"PUT on the page", Server::Main, "PUT", "/", kJson, "{}", 405, "allowed: GET, HEAD"},
      {"DELETE the reload", Server::Main, "DELETE", "/v1/reload", "", "", 405, "allowed: POST"},
      {"PATCH the schema", Server::Main, "PATCH", "/v1/schema", kJson, "{}", 405, "allowed"},
      {"OPTIONS of grouping", Server::Main, "OPTIONS", "/v1/group", "", "", 405, "allowed"},
  };
  for (const Exchange& exchange : exchanges) {
    // A new client for each exchange keeps the state of one connection, for instance after a
    // refused body, from affecting the next.
    auto own = (exchange.server == Server::Main ? main : noReload).Client();
    const httplib::Result answer = Send(*own, exchange);
    ASSERT_TRUE(answer) << exchange.name << ": " << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, exchange.status) << exchange.name << ": " << answer->body;
    // Every refusal must be a problem document that repeats the HTTP status in its body, whichever
    // handler it came from.
    if (answer->status >= 400) {
      EXPECT_EQ(answer->get_header_value("Content-Type"), kProblem) << exchange.name;
      EXPECT_NE(answer->body.find("\"detail\":\""), std::string::npos) << exchange.name;
      EXPECT_NE(answer->body.find(exchange.detail), std::string::npos)
          << exchange.name << ": " << answer->body;
      EXPECT_NE(answer->body.find("\"status\":" + std::to_string(answer->status)),
                std::string::npos);
    }
    // The comparisons bind tighter than the conditional, so both paths give "POST" and the rest
    // "GET, HEAD". A row that sends a wrong method to another POST path must be added to this
    // condition.
    if (answer->status == 405) {
      EXPECT_EQ(answer->get_header_value("Allow"),
                exchange.path == "/v1/group" || exchange.path == "/v1/reload" ? "POST"
                                                                              : "GET, HEAD")
          << exchange.name;
    }
    checker.Check(exchange, *answer);
  }
  // Explain answers only 501 in a build without explanations, and never
  // once they exist.
  std::set<std::string> notInThisBuild;
  // 413 is left out of this list because the explain path gives it in either build, so it must be
  // seen in both.
  for (const char* status : {"200", "400", "415"}) {
    if (!explain) notInThisBuild.insert(OpenApiChecker::Key("/v1/explain", "post", status));
  }
  if (explain) notInThisBuild.insert(OpenApiChecker::Key("/v1/explain", "post", "501"));
  // One failure for each response, so that a single run names all that are missing.
  for (const std::string& missing : checker.Missing(notInThisBuild)) {
    ADD_FAILURE() << "documented but never seen: " << missing;
  }
}

}  // namespace
}  // namespace hrg::testing
