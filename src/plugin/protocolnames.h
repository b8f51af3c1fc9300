#pragma once

#include <string_view>

namespace hrg {

// Member names that the request, the response and the schema share.
inline constexpr std::string_view kIdMember = "Id";
inline constexpr std::string_view kErrorsMember = "Errors";
// The response's episode array; the request takes every member whose name
// begins with it.
inline constexpr std::string_view kEpisodesMember = "Episodes";

}  // namespace hrg
