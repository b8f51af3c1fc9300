#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench/nationaldata.h"

namespace hrg::bench {

// Generated grouping requests of one mode.
struct RequestSet {
  std::string mode;
  std::vector<std::string> texts;
  size_t episodes = 0;  // over all texts
};

// `count` requests for `mode` ("APC", "ACC", "PCC", "NCC", "NAC", "EM",
// "NRD") drawn from the data set's codes. Spells have between `minEpisodes`
// and `maxEpisodes` episodes (modes that take one episode per spell use 1);
// admitted-care episodes carry 1 to 20 diagnoses and 0 to 24 procedures,
// most of them few, as in real activity.
RequestSet MakeRequests(const std::string& mode, const CodeUniverse& codes, size_t count,
                        int minEpisodes, int maxEpisodes, uint64_t seed);

}  // namespace hrg::bench
