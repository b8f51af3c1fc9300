#pragma once

// RapidJSON as the command line uses it: through the plug-in's own header,
// so that the tool's code and the plug-in's code linked into it see the
// same definitions (a broken precondition throws), with the parts only the
// tool uses. Include RapidJSON in the tool only through this header.

// clang-format off: the plug-in's header must come before any of RapidJSON's.
#include "plugin/json.h"
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
// clang-format on
