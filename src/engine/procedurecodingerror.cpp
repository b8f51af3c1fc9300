/*
 * Maps two procedure error codes to their messages by whole-string comparison, so "UZ05" matches
 * while "UZ051" or an empty text gives kMsgEmpty.
 */
#include "engine/procedurecodingerror.h"

namespace hrg {
namespace {

constexpr std::string_view kErrorInvalidProcedure = "UZ05";
constexpr std::string_view kErrorPoorlyCodedProcedure = "UZ06";

}  // namespace

MessageId ProcedureCodingError(std::string_view hrgError) {
  if (hrgError == kErrorInvalidProcedure) return kMsgUz05InvalidProcedure;
  if (hrgError == kErrorPoorlyCodedProcedure) return kMsgUz06PoorlyCodedProcedure;
  return kMsgEmpty;
}

}  // namespace hrg
