/*
 * These tests check failureCode, which turns a scan error or a caught exception into the number
 * logged with a failure. AuditFailure cases give their position in the failure list, a decode
 * error gives its own code, and platform errors give their errno.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

#include "app/desktop/FailureCode.h"

namespace zorvan::desktop {
namespace {

using auditcore::AuditFailure;
using auditcore::DecodeError;
using auditcore::ScanError;

TEST(FailureCode, ScanErrorsGiveTheirErrorObjectCode) {
  const struct {
    const char* name;
    ScanError error;
    std::int64_t code;
  } cases[] = {
      // The position of the case, not the exit status the scan service logs.
      {"worker exit 7", AuditFailure::worker(7), 0},
      {"database", AuditFailure::database(11), 1},
      {"malformed", AuditFailure::malformed(), 2},
      {"missing worker", AuditFailure::missingWorker(), 3},
      {"oversize", AuditFailure::oversize(), 4},
      {"decode", DecodeError{DecodeError::kKeyNotFound, "result[0].source"}, 403},
      {"platform", std::make_error_code(std::errc::no_such_file_or_directory), ENOENT},
  };
  // The decode case uses the error's own code (kKeyNotFound, 403), not a position.
  for (const auto& c : cases) EXPECT_EQ(failureCode(c.error), c.code) << c.name;
}

TEST(FailureCode, ExceptionsGiveTheirPlatformCode) {
  // Runs `thrower` and maps whatever it throws; -1 means nothing was thrown.
  const auto codeOf = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      return failureCode(std::current_exception());
    }
    return std::int64_t{-1};
  };
  EXPECT_EQ(codeOf([] { throw std::bad_alloc(); }), ENOMEM);
  EXPECT_EQ(codeOf([] { throw std::system_error(EACCES, std::generic_category()); }), EACCES);
  // Parsing an unclosed object throws the JSON library's parse error, which maps to
  // DecodeError::kSyntax.
  EXPECT_EQ(codeOf([] { return nlohmann::json::parse("{").size(); }), DecodeError::kSyntax);
  // Any other exception falls back to EIO.
  EXPECT_EQ(codeOf([] { throw std::runtime_error("other"); }), EIO);
}

}  // namespace
}  // namespace zorvan::desktop
