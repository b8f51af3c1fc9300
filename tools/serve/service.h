#pragma once

#include <httplib.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "serve/answering.h"
#include "serve/tableset.h"

namespace hrg::cli {

// What the routes need besides the tables.
struct ServiceSettings {
  std::string key;  // the table key of every preparation
  bool allowReload = false;
  // The directories a reload may name, as std::filesystem::weakly_canonical
  // gives them: the one served at the start and those of --reload-dir.
  std::vector<std::string> reloadDirectories;
  unsigned batchWorkers = 1;  // threads that group one JSON Lines batch
  uint64_t maxBody = 0;       // for the message of 413
};

// The HTTP interface of `hrg serve` over the served tables: the page, the
// OpenAPI description, grouping, the schema, health and reloading. Answers
// to errors are problem documents (application/problem+json with "title"
// and "detail"); every request is logged on stderr in one line.
class GroupingService {
 public:
  GroupingService(ServedTables& tables, ServiceSettings settings);
  GroupingService(const GroupingService&) = delete;
  GroupingService& operator=(const GroupingService&) = delete;

  // Installs the routes, the error handling and the request log on `server`.
  // The service must outlive the server's listening.
  void Install(httplib::Server& server);

 private:
  void Answer(const httplib::Request& request, httplib::Response& response,
              const httplib::ContentReader& body, bool explain);
  void AnswerBatch(const httplib::Request& request, httplib::Response& response,
                   const httplib::ContentReader& body, AnswerCall call,
                   std::shared_ptr<const TableSet> tables);
  void Reload(const httplib::Request& request, httplib::Response& response);
  void Health(httplib::Response& response) const;

  ServedTables& tables_;
  ServiceSettings settings_;
  std::string openApi_;
  std::string examples_;
  std::mutex reloading_;  // one reload at a time
};

}  // namespace hrg::cli
