/*
 * Answers HTTP requests for grouping, the tables and the page. Install ties each path to a
 * handler; a request first meets the pre-routing check, which starts its log clock and may turn it
 * away, then its route, and at the end the error handler and the log line. Grouping goes through
 * Answer, which gives one JSON request to AnswerWhole and passes JSON Lines on to AnswerBatch.
 * Both use the TableSet taken at the start, so Reload can prepare another and swap it in
 * meanwhile. Errors go out through SendProblem, whose body tells the error handler to leave them
 * alone.
 */
#include "serve/service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>

#include "cases.h"
#include "json.h"
#include "lineblocks.h"
#include "provenance.h"
#include "serve/answering.h"
#include "serve/embedded.h"
#include "serve/serveoptions.h"

namespace hrg::cli {
namespace {

using httplib::Request;
using httplib::Response;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

constexpr const char* kJson = "application/json";
constexpr const char* kJsonLines = "application/x-ndjson";
constexpr const char* kProblem = "application/problem+json";
// Scripts, styles and connections are limited to the server's own origin, and inline ones are
// blocked: the page has to keep its code and styles in page.js and page.css. Images may also be
// data: URLs.
constexpr const char* kPageSecurity =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self' data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
constexpr std::string_view kVersionMark = "@HRG_VERSION@";
constexpr std::string_view kExamplesFolder = "examples/";
constexpr const char* kModeParameter = "mode";
constexpr const char* kRefdataMember = "Refdata";

constexpr const char* kNoExplainDetail =
    "explanations are not available in this build: POST /v1/group groups without them";
constexpr const char* kReloadOffDetail =
    "reloading is off: start hrg serve with --allow-reload to reload the tables over HTTP";
constexpr const char* kReloadBusyDetail = "another reload is in progress; try again when it ends";

// Each request's clock and the bytes it streamed, for the request log: the
// handler, the writing of the response and the log all run on the thread
// that read the request.
struct RequestLog {
  std::chrono::steady_clock::time_point start;
  // Set by the pre-routing handler. A response logged without passing through it reports 0 us
  // instead of the time since the clock's epoch.
  bool started = false;
  size_t streamedBytes = 0;
};
thread_local RequestLog tRequestLog;

const char* StatusTitle(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 501: return "Not Implemented";
    // Statuses without a case of their own get a title by class: 416 becomes "Error".
    default: return status >= 500 ? "Internal Server Error" : "Error";
  }
}

void WriteString(Writer& writer, std::string_view text) {
  // The length is passed along, so `text` needs no terminating null and may be a slice of a larger
  // buffer.
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void WriteMember(Writer& writer, const char* name, std::string_view text) {
  writer.Key(name);
  WriteString(writer, text);
}

using Members = std::function<void(Writer&)>;

// Sends one JSON object whose members `members` writes.
void SendObject(Response& response, const char* type, const Members& members) {
  // `members` runs before this function returns, so callers may capture their locals by reference;
  // set_content then copies the text out of the local buffer.
  rapidjson::StringBuffer text;
  Writer writer(text);
  writer.StartObject();
  members(writer);
  writer.EndObject();
  response.set_content(text.GetString(), text.GetSize(), type);
}

// A problem document: "type", "title", "status", "detail", then `extra`.
void SendProblem(Response& response, int status, std::string_view detail,
                 const Members& extra = nullptr) {
  response.status = status;
  SendObject(response, kProblem, [&](Writer& writer) {
    WriteMember(writer, "type", "about:blank");
    WriteMember(writer, "title", StatusTitle(status));
    writer.Key("status");
    writer.Int(status);
    WriteMember(writer, "detail", detail);
    if (extra) extra(writer);
  });
}

// The media type of the request's body without its parameters, in lower
// case; empty when it names none.
std::string MediaTypeOf(const Request& request) {
  // Without a ';' find gives npos and substr keeps the whole value. "Application/JSON ;
  // charset=utf-8" is cut to "Application/JSON ", trimmed, and returned as "application/json".
  std::string type = request.get_header_value("Content-Type");
  type = type.substr(0, type.find(';'));
  const size_t first = type.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  type = type.substr(first, type.find_last_not_of(" \t") - first + 1);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type;
}

// A path as it may stand in one log line: bytes that are not printable
// ASCII become \xNN, so that no request can write a line of its own.
std::string LoggedPath(std::string_view path) {
  std::string logged;
  for (const unsigned char c : path) {
    // The space (0x20) is escaped too, so method and path stay one field each: "/a b" is logged as
    // "/a\x20b". The backslash is escaped so that a path holding the four characters \x20 does not
    // look like an escaped space.
    if (c >= 0x21 && c < 0x7F && c != '\\') {
      logged.push_back(static_cast<char>(c));
    } else {
      // Room for the backslash, the x, two hexadecimal digits and the terminating null.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      logged += escaped;
    }
  }
  return logged;
}

void LogRequest(const Request& request, const Response& response) {
  RequestLog& log = tRequestLog;
  const long long micros =
      log.started ? std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - log.start)
                        .count()
                  : 0;
  // A streamed answer leaves response.body empty and is counted in streamedBytes, so the sum fits
  // both kinds of answer.
  std::fprintf(stderr, "%s %s %d %zu bytes %lld us\n", LoggedPath(request.method).c_str(),
               LoggedPath(request.path).c_str(), response.status,
               response.body.size() + log.streamedBytes, micros);
  // Cleared for the next request on this thread, which would otherwise start with this one's bytes
  // and clock.
  log = RequestLog{};
}

// Why the plug-in answered "{}": the body is not JSON, not an object, or
// names no mode in "Group".
void SendRejected(Response& response, const std::string& body) {
  // The answer "{}" carries no reason, so the body is parsed once more here, on the failure path
  // only. The order of the checks matters: HasMember may be called only on an object.
  rapidjson::Document document;
  document.Parse(body.c_str());
  if (document.HasParseError()) {
    const size_t offset = document.GetErrorOffset();
    SendProblem(response, 400,
                std::string("the body is not JSON: ") +
                    rapidjson::GetParseError_En(document.GetParseError()) + " (offset " +
                    std::to_string(offset) + ")",
                [offset](Writer& writer) {
                  writer.Key("offset");
                  writer.Uint64(offset);
                });
    return;
  }
  if (!document.IsObject()) {
    SendProblem(response, 400, "a request must be a JSON object");
    return;
  }
  if (!document.HasMember("Group")) {
    SendProblem(response, 400, "the request names no \"Group\" (the mode: APC, ACC, PCC, NCC, "
                               "NAC, EM or NRD)");
    return;
  }
  // Reached with any "Group" that is present, whatever its value: for a rejected request, both 7
  // and "XYZ" end here.
  SendProblem(response, 400, "\"Group\" must be a string naming a mode");
}

// "Reloads" and "Tables": how often the tables were replaced, and those in
// service.
void WriteTablesInService(Writer& writer, int replacements, const TableSet& tables) {
  // Writes members only, into an object the caller has opened; Health and Reload put their own
  // members before these.
  writer.Key("Reloads");
  writer.Int(replacements);
  writer.Key("Tables");
  writer.StartObject();
  WriteMember(writer, "Directory", tables.directory());
  WriteMember(writer, "PreparedAt", tables.preparedAtUtc());
  // Measured on the steady clock, so setting the system clock does not distort the age, as
  // subtracting "PreparedAt" from the present time could.
  writer.Key("SecondsSincePreparation");
  writer.Double(std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                              tables.preparedAt())
                    .count());
  WriteTableFiles(writer, tables.provenance().files);
  writer.EndObject();
}

// The bundled examples as one document: {"Examples":[{"Mode", "Id",
// "Request"}, ...]}, in the order of their files and lines.
std::string ExamplesJson() {
  rapidjson::StringBuffer text;
  Writer writer(text);
  writer.StartObject();
  writer.Key("Examples");
  writer.StartArray();
  for (const EmbeddedFile& file : EmbeddedFiles()) {
    if (!file.name.starts_with(kExamplesFolder)) continue;
    std::string lines(file.bytes);
    VisitLines(lines, 1, [&](std::string_view line, long) {
      rapidjson::Document request;
      request.Parse(line.data(), line.size());
      // A line that is not JSON leaves the document null, so IsObject turns it away as well; such
      // lines are left out and the rest of the file still counts.
      if (!request.IsObject() || !request.HasMember("Group") || !request["Group"].IsString()) {
        return;
      }
      // Stays empty when "Spell" or its "Id" is absent or of another type; the example is listed
      // all the same.
      std::string id;
      const auto spell = request.FindMember("Spell");
      if (spell != request.MemberEnd() && spell->value.IsObject() &&
          spell->value.HasMember("Id") && spell->value["Id"].IsString()) {
        id = spell->value["Id"].GetString();
      }
      writer.StartObject();
      WriteMember(writer, "Mode", request["Group"].GetString());
      WriteMember(writer, "Id", id);
      writer.Key("Request");
      // The line goes in byte for byte, which keeps its member order and the spelling of its
      // numbers. RawValue does not check what it is given; the parse above has shown that the line
      // is one JSON object.
      writer.RawValue(line.data(), line.size(), rapidjson::kObjectType);
      writer.EndObject();
    });
  }
  writer.EndArray();
  writer.EndObject();
  return std::string(text.GetString(), text.GetSize());
}

std::string OpenApiJson() {
  std::string text(EmbeddedBytes("openapi.json"));
  const std::string version = CurrentEngine().version;
  // Each search starts again at the front of the text, so the loop ends only because the version
  // does not itself contain the mark.
  for (size_t at = text.find(kVersionMark); at != std::string::npos; at = text.find(kVersionMark)) {
    text.replace(at, kVersionMark.size(), version);
  }
  return text;
}

// The directory a reload body names: empty when the body names none, else
// the text of its "Refdata" member. False, with the problem sent, when the
// body is not such a document.
bool ReadReloadDirectory(const Request& request, Response& response, std::string& directory) {
  // Tested before the media type, since curl -d '' sends no body but still names
  // application/x-www-form-urlencoded, which would get a 415 below. `directory` is left as the
  // caller set it.
  if (request.body.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  const std::string type = MediaTypeOf(request);
  if (!type.empty() && type != kJson) {
    SendProblem(response, 415, "a reload body is application/json, not " + type);
    return false;
  }
  rapidjson::Document document;
  document.Parse(request.body.c_str());
  if (document.HasParseError() || !document.IsObject()) {
    SendProblem(response, 400, "a reload body is a JSON object such as {\"Refdata\":\"DIR\"}");
    return false;
  }
  const auto member = document.FindMember(kRefdataMember);
  // An object without the member, such as {}, counts as naming no directory.
  if (member == document.MemberEnd()) return true;
  if (!member->value.IsString()) {
    SendProblem(response, 400, "\"Refdata\" must be a string naming a directory");
    return false;
  }
  // {"Refdata":""} gives an empty text, which Reload treats like a body that names nothing.
  directory = member->value.GetString();
  return true;
}

}  // namespace

// Keeps a reference to `tables`, which must therefore outlive the service. The OpenAPI text and
// the examples come from embedded files, so they are built once here and a reload leaves them as
// they are.
GroupingService::GroupingService(ServedTables& tables, ServiceSettings settings)
    : tables_(tables),
      settings_(std::move(settings)),
      openApi_(OpenApiJson()),
      examples_(ExamplesJson()) {}

void GroupingService::Health(Response& response) const {
  // Taken once, so that the engine and the table files reported belong to the same set even if a
  // reload ends in between.
  const std::shared_ptr<const TableSet> tables = tables_.current();
  SendObject(response, kJson, [&](Writer& writer) {
    WriteMember(writer, "Status", "ok");
    WriteEngine(writer, tables->provenance().engine);
    // Tells a client beforehand whether /v1/explain can answer or would give 501.
    writer.Key("Explain");
    writer.Bool(kExplainAnswer != nullptr);
    writer.Key("Reload");
    writer.Bool(settings_.allowReload);
    WriteTablesInService(writer, tables_.replacements(), *tables);
  });
}

void GroupingService::Answer(const Request& request, Response& response,
                             const httplib::ContentReader& body, bool explain) {
  // kExplainAnswer is null in a build without explanations; that case is tested before the media
  // type, so there /v1/explain gives 501 whatever type the body has.
  const AnswerCall call = explain ? kExplainAnswer : GroupAnswer;
  const std::string type = MediaTypeOf(request);
  // A body that names no media type is accepted and treated as a single JSON request, since only
  // application/x-ndjson leads to the batch.
  const bool known = type.empty() || type == kJson || type == kJsonLines;
  if (call == nullptr || !known) {
    // Read to its end, so that the connection can carry the next request.
    body([](const char*, size_t) { return true; });
    if (response.status >= 400) return;  // too large: the error handler answers
    if (call == nullptr) {
      SendProblem(response, 501, kNoExplainDetail);
    } else {
      SendProblem(response, 415,
                  "send one request as application/json or a batch of JSON Lines as "
                  "application/x-ndjson, not " + type +
                      " (with curl: -H 'Content-Type: application/json')");
    }
    return;
  }
  // Held to the end of the answer, whatever reload comes meanwhile.
  std::shared_ptr<const TableSet> tables = tables_.current();
  if (type == kJsonLines) {
    AnswerBatch(request, response, body, call, std::move(tables));
    return;
  }
  // A single request is collected whole before grouping, because AnswerWhole takes it as one
  // null-terminated text.
  std::string text;
  if (!body([&text](const char* data, size_t size) {
        text.append(data, size);
        return true;
      })) {
    return;  // too large, or the client went: httplib has set the status
  }
  // One buffer per worker thread, so that its storage carries over from request to request. The
  // answer is copied into the response before the thread can take another request.
  thread_local std::vector<char> buffer;
  const std::string_view answer = AnswerWhole(call, tables->processor(), text.c_str(), buffer);
  // An empty answer means that the result was too large to return, and "{}" that the request was
  // rejected without a reason, which SendRejected then works out. Anything else is the result
  // itself.
  if (answer.empty()) {
    SendProblem(response, 500, kResponseTooLargeMessage);
  } else if (answer == kRejectedResponse) {
    SendRejected(response, text);
  } else {
    response.set_content(answer.data(), answer.size(), kJson);
  }
}

// Grouped while it arrives; the output is streamed once the body is whole
// (a client may not read before it has sent everything), the part grouped
// by then at once and the rest as it comes.
void GroupingService::AnswerBatch(const Request& request, Response& response,
                                  const httplib::ContentReader& body, AnswerCall call,
                                  std::shared_ptr<const TableSet> tables) {
  // Shared, because the provider below runs after this function has returned. The batch is given
  // the processor of `tables`, so the provider has to capture both. Without a "mode" parameter in
  // the query the batch receives an empty text.
  auto batch = std::make_shared<StreamedBatch>(call, tables->processor(),
                                               request.get_param_value(kModeParameter),
                                               settings_.batchWorkers);
  const bool whole = body([&batch](const char* data, size_t size) {
    batch->Feed(std::string_view(data, size));
    return true;
  });
  if (!whole) {
    // The client receives no part of a batch that broke off, since no output is sent before the
    // body is complete.
    batch->Abandon();
    return;  // too large, or the client went: httplib has set the status
  }
  batch->Finish();
  // The provider holds the tables and the batch until the last byte is out.
  response.set_chunked_content_provider(
      kJsonLines,
      [batch, tables](size_t, httplib::DataSink& sink) {
        // One call of the provider sends the whole batch: Next is asked until it has no more
        // pieces, then sink.done() ends the chunked body. The offset httplib passes is therefore
        // not needed.
        std::string piece;
        while (batch->Next(piece)) {
          tRequestLog.streamedBytes += piece.size();
          if (!sink.write(piece.data(), piece.size())) {
            // A failed write means the client is gone, so the remaining work is given up and false
            // ends the response. The release callback below calls Abandon as well, after success
            // too, so Abandon has to bear a second call and one after the last piece.
            batch->Abandon();
            return false;
          }
        }
        sink.done();
        return true;
      },
      [batch](bool) { batch->Abandon(); });
}

void GroupingService::Reload(const Request& request, Response& response) {
  if (!settings_.allowReload) {
    SendProblem(response, 404, kReloadOffDetail);
    return;
  }
  // Does not wait: a second reload gets its 409 at once instead of occupying a worker thread while
  // the first prepares its tables. The lock is held until the answer is written.
  const std::unique_lock lock(reloading_, std::try_to_lock);
  if (!lock.owns_lock()) {
    SendProblem(response, 409, kReloadBusyDetail);
    return;
  }
  std::string directory;
  if (!ReadReloadDirectory(request, response, directory)) return;
  // Without a name the directory now in service is read again, which after a reload from elsewhere
  // is not the one the server started with.
  if (directory.empty()) directory = tables_.current()->directory();
  const std::string canonical = CanonicalDirectory(directory);
  const auto& allowed = settings_.reloadDirectories;
  // Compared in canonical form, so that "/srv/refdata/" and "/srv/./refdata" both match an allowed
  // "/srv/refdata" where no symbolic links are involved. The entries must be canonical already.
  // Preparation and messages go on using the name as it was given.
  if (std::find(allowed.begin(), allowed.end(), canonical) == allowed.end()) {
    SendProblem(response, 403,
                "hrg serve may reload only from the directory it started with and those named "
                "by --reload-dir, not from " + directory);
    return;
  }
  std::vector<std::string> reasons;
  // Prepared beside the tables in service, which go on answering meanwhile.
  std::shared_ptr<const TableSet> next = TableSet::Prepare(directory, settings_.key, reasons);
  // tables_ has not been touched at this point, so a failed preparation changes nothing for other
  // requests. The reasons are sent twice: joined by "; " in the detail for people, and as an array
  // for programs.
  if (next == nullptr) {
    std::string detail = "the tables in " + directory + " cannot be used, the tables in service "
                         "stay: ";
    for (size_t i = 0; i < reasons.size(); ++i) detail += (i > 0 ? "; " : "") + reasons[i];
    SendProblem(response, 409, detail, [&reasons](Writer& writer) {
      writer.Key("reasons");
      writer.StartArray();
      for (const std::string& reason : reasons) WriteString(writer, reason);
      writer.EndArray();
    });
    return;
  }
  // Replace receives a copy of the pointer, so `next` still holds the new set and the answer below
  // describes exactly the tables this reload prepared.
  tables_.Replace(next);
  SendObject(response, kJson, [&](Writer& writer) {
    WriteMember(writer, "Status", "reloaded");
    WriteTablesInService(writer, tables_.replacements(), *next);
  });
}

void GroupingService::Install(httplib::Server& server) {
  using Handler = httplib::Server::Handler;
  using Reading = httplib::Server::HandlerWithContentReader;
  // `body` runs at each request, so the schema and the HRG texts follow a reload. It returns its
  // text by value: the copy is made while the pointer from current() still keeps the set alive.
  const auto json = [](std::function<std::string()> body) {
    return [body](const Request&, Response& response) { response.set_content(body(), kJson); };
  };
  const auto page = [](const char* file, const char* type) {
    return [file, type](const Request&, Response& response) {
      const std::string_view bytes = EmbeddedBytes(file);
      response.set_header("Content-Security-Policy", kPageSecurity);
      response.set_content(bytes.data(), bytes.size(), type);
    };
  };
  // Each row fills exactly one of `get`, `post` and `postReading`; the loop below recognises the
  // others by their being null. `pattern` is a regular expression matched against the whole path,
  // so a literal dot has to be escaped.
  struct Route {
    const char* pattern;
    Handler get;
    Handler post;
    Reading postReading = nullptr;  // a POST that reads its body as it comes
  };
  const auto answering = [this](bool explain) -> Reading {
    return [this, explain](const Request& request, Response& response,
                           const httplib::ContentReader& body) {
      Answer(request, response, body, explain);
    };
  };
  // The patterns are tried in this order: grouping first.
  const Route routes[] = {
      {"/v1/group", nullptr, nullptr, answering(false)},
      {"/v1/explain", nullptr, nullptr, answering(true)},
      {"/", page("page/index.html", "text/html; charset=utf-8"), nullptr},
      {"/page\\.css", page("page/page.css", "text/css; charset=utf-8"), nullptr},
      {"/page\\.js", page("page/page.js", "text/javascript; charset=utf-8"), nullptr},
      {"/openapi\\.json", json([this] { return openApi_; }), nullptr},
      {"/v1/schema", json([this] { return tables_.current()->schema(); }), nullptr},
      {"/v1/hrg-texts", json([this] { return tables_.current()->hrgTexts(); }), nullptr},
      {"/v1/examples", json([this] { return examples_; }), nullptr},
      {"/v1/health", [this](const Request&, Response& response) { Health(response); }, nullptr},
      {"/v1/reload", nullptr,
       [this](const Request& request, Response& response) { Reload(request, response); }},
  };
  for (const Route& route : routes) {
    // httplib passes HEAD requests to the handlers registered with Get, so HEAD is allowed
    // wherever GET is.
    const char* allow = route.get ? "GET, HEAD" : "POST";
    // Registered for the methods a path does not serve. Without it they would find no route and
    // get a 404: GET /v1/group now gives 405 with "Allow: POST".
    const Handler notAllowed = [allow](const Request& request, Response& response) {
      response.set_header("Allow", allow);
      SendProblem(response, 405,
                  request.method + " is not allowed on " + request.path + " (allowed: " + allow +
                      ")");
    };
    // A content-reader handler is called before the body has been read and pulls it in itself,
    // which lets a batch be grouped while it arrives. The plain handlers find the body complete in
    // request.body.
    if (route.postReading) {
      server.Post(route.pattern, route.postReading);
    } else {
      server.Post(route.pattern, route.post ? route.post : notAllowed);
    }
    server.Get(route.pattern, route.get ? route.get : notAllowed);
    server.Put(route.pattern, notAllowed);
    server.Patch(route.pattern, notAllowed);
    server.Delete(route.pattern, notAllowed);
    // This covers the preflight that a browser sends before some cross-origin requests, which gets
    // a 405 like any other OPTIONS.
    server.Options(route.pattern, notAllowed);
  }

  // Browsers then go by the declared type alone, so the style sheet and the script must keep the
  // types given in the routes above.
  server.set_default_headers({{"X-Content-Type-Options", "nosniff"}});
  server.set_pre_routing_handler([](const Request& request, Response& response) {
    tRequestLog = RequestLog{std::chrono::steady_clock::now(), true, 0};
    // A compressed body would be inflated past --max-body before any check.
    const std::string encoding = request.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity") {
      // The body stays unread when the request is turned away here. The header tells the client
      // not to reuse the connection, where the leftover bytes would be taken for the start of the
      // next request. The 411 below does the same.
      response.set_header("Connection", "close");
      SendProblem(response, 415, "a compressed body (Content-Encoding: " + encoding +
                                     ") is not accepted: send it as it is");
      return httplib::Server::HandlerResponse::Handled;
    }
    // Without a length, httplib would read a body up to the read timeout.
    const bool takesBody =
        request.method == "POST" || request.method == "PUT" || request.method == "PATCH";
    // Chunked transfer passes without a length, since such a body marks its own end.
    if (takesBody && !request.has_header("Content-Length") &&
        !request.has_header("Transfer-Encoding")) {
      response.set_header("Connection", "close");
      SendProblem(response, 411,
                  request.method + " needs a Content-Length (with curl: -d '' for no body)");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Used only in the text of the 413. Install sets no limit on `server`, so whoever creates the
  // server must give it the same number. Copied, so that the handler needs nothing from the
  // service.
  const uint64_t maxBody = settings_.maxBody;
  server.set_error_handler(httplib::Server::HandlerWithResponse(
      [maxBody](const Request& request, Response& response) {
    // A body means that a handler has already described the problem, such as the 404 of a reload
    // that is switched off; that text is kept. Only errors httplib raised itself, or left to it by
    // Answer, are filled in below.
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    // The detail of any status that has no text of its own below.
    std::string detail = StatusTitle(response.status);
    if (response.status == 404) {
      detail = "there is nothing at " + request.path +
               " (GET / is the page, GET /openapi.json describes the interface)";
    } else if (response.status == 413) {
      detail = "the body is larger than the limit of " + std::to_string(maxBody) +
               " bytes (hrg serve --max-body)";
    } else if (response.status == 400) {
      detail = "the request could not be read as HTTP/1.1";
    }
    SendProblem(response, response.status, detail);
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const Request&, Response& response, std::exception_ptr error) {
    std::string detail = "internal error";
    // An exception_ptr can only be examined by throwing it again. Something thrown that is not a
    // std::exception has no text to add, so the detail stays "internal error".
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& caught) {
      detail += std::string(": ") + caught.what();
    } catch (...) {
    }
    SendProblem(response, 500, detail);
  });
  server.set_logger(LogRequest);
}

}  // namespace hrg::cli
