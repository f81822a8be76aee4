// The answer writer's texts against the output path it replaced (nlohmann's compact dump with
// invalid UTF-8 replaced, then the HTML-sensitive characters and line separators escaped): the
// same bytes for every input, as a plain text and as a row's field inside a whole record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "worker/coreworker/audit/model/answer_json.h"
#include "worker/coreworker/audit/model/probe_json.h"
#include "worker/coreworker/exchange.h"

namespace {

template <typename T>
std::string throughNlohmann(const T& value) {
  return zorvan::worker::escapeForOutput(
      nlohmann::ordered_json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvan::worker;
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string out;
  appendJsonString(out, text);
  if (out != throughNlohmann(text)) std::abort();

  Probe probe;
  probe.source = text;
  Finding& row = probe.add({.category = "c", .kind = "k", .key = text, .name = text});
  row.revision = text;
  row.teamApps = {text};
  probe.setCounter(text, static_cast<std::int64_t>(size) - 2048);
  if (serialisedRecord(probe) != throughNlohmann(toJson(probe))) std::abort();
  return 0;
}
