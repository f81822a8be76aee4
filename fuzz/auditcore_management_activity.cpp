// Fuzzes the parsing of untrusted log-stream lines: the line splitter and the activity parser
// must never crash, never hold a line at the limit, and only ever report the two daemons doing
// one of the two kinds of work.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "auditcore/LineReader.h"
#include "auditcore/ManagementActivity.h"

namespace {

void check(std::string_view line) {
  const auto activity = zorvan::auditcore::ManagementActivity::parse(line);
  if (!activity) return;
  if (line.size() >= zorvan::auditcore::ManagementActivity::kMaxLineBytes) __builtin_trap();
  if (activity->kind != "delivery" && activity->kind != "sync") __builtin_trap();
  if (activity->name != "mdmclient" && activity->name != "remotemanagementd") __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(input);

  // The same bytes as a stream, split by a small limit so long lines are exercised too.
  zorvan::auditcore::LineReader reader(512);
  const auto onLine = [](std::string_view line) {
    if (line.size() >= 512 || line.find('\n') != std::string_view::npos) __builtin_trap();
    check(line);
  };
  const std::size_t half = size / 2;
  reader.feed(input.substr(0, half), onLine);
  if (reader.pendingBytes() >= 512) __builtin_trap();
  reader.feed(input.substr(half), onLine);
  reader.finish(onLine);
  return 0;
}
