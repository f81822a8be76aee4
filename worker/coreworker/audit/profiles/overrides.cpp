#include "worker/coreworker/audit/profiles/overrides.h"

#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/files.h"
#include "worker/coreworker/audit/profiles/privacy_services.h"

namespace zorvan::worker {

void overrides(Probe& probe, const Rules& rules, const Dict& file) {
  const int added = file.empty() ? 0 : parseServices(probe, rules, file, "override");
  if (added == 0) {
    auto services = file.find("Services");
    const Dict* dict = services == file.end() ? nullptr : services->second.as<Dict>();
    if (dict == nullptr || !dict->empty()) probe.invalid();
  }
  probe.settlePartial();
}

void probeOverrides(Probe& probe, const ScanContext& context) {
  auto bytes = readFile(context.host.path(kOverridesFile));
  if (!bytes) {
    fail(probe, bytes.error());
    return;
  }
  probe.bytes = static_cast<std::int64_t>(bytes->size());
  auto file = decode(*bytes);
  if (!file) {
    probe.invalid();
    return;
  }
  probe.read += 1;
  overrides(probe, context.rules, *file);
}

}  // namespace zorvan::worker
