#include "worker/coreworker/audit/system/launch.h"

#include <sys/stat.h>

#include "worker/coreworker/audit/model/decode.h"
#include "worker/coreworker/audit/model/text.h"
#include "worker/coreworker/audit/system/plist_dirs.h"

namespace zorvan::worker {

namespace {

constexpr std::string_view kCodesign = "/usr/bin/codesign";
constexpr std::string_view kDot = "·";

std::string programOf(const Dict& plist) {
  std::string program = str(plist, {"Program"});
  if (!program.empty()) return program;
  const auto arguments = plist.find("ProgramArguments");
  if (arguments == plist.end()) return {};
  const Array* list = arguments->second.as<Array>();
  if (list == nullptr || list->empty()) return {};
  const std::string* first = list->front().as<std::string>();
  return first == nullptr ? std::string() : *first;
}

bool checkable(const Host& host, const std::string& program) {
  if (!program.starts_with("/") || program.starts_with("/Volumes/") ||
      program.starts_with("/net/") || !isCleanPath(program)) {
    return false;
  }
  struct stat facts {};
  return ::lstat(host.path(program).c_str(), &facts) == 0 && S_ISREG(facts.st_mode);
}

bool signatureRun(const ScanContext& context, std::vector<std::string> args, RunResult* result) {
  if (context.host.runner == nullptr) return false;
  RunResult run =
      context.host.runner->run(context.deadline, kSignatureLimit, std::string(kCodesign), args);
  const bool ok = run.status == Status::ok;
  if (result != nullptr) *result = std::move(run);
  return ok;
}

// Blanks and middle dots at either end, left over when the program or the team is empty.
std::string trimDots(std::string text) {
  for (;;) {
    if (text.starts_with(' ')) {
      text.erase(0, 1);
    } else if (text.starts_with(kDot)) {
      text.erase(0, kDot.size());
    } else if (text.ends_with(' ')) {
      text.pop_back();
    } else if (text.ends_with(kDot)) {
      text.resize(text.size() - kDot.size());
    } else {
      return text;
    }
  }
}

}  // namespace

std::string signingTeam(std::string_view codesignErr) {
  constexpr std::string_view kPrefix = "TeamIdentifier=";
  std::string team;
  std::size_t start = 0;
  while (start < codesignErr.size()) {
    auto end = codesignErr.find('\n', start);
    if (end == std::string_view::npos) end = codesignErr.size();
    const std::string_view line = codesignErr.substr(start, end - start);
    start = end + 1;
    if (line.starts_with(kPrefix)) team = trimAsciiSpace(line.substr(kPrefix.size()));
  }
  return team == "not set" ? std::string() : team;
}

bool isCleanPath(std::string_view path) {
  if (path.empty()) return false;
  if (path == "/") return true;
  std::size_t start = path.starts_with('/') ? 1 : 0;
  for (;;) {
    const auto slash = path.find('/', start);
    const std::string_view element = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (element.empty() || element == "." || element == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

void launchItem(Probe& probe, const ScanContext& context, const std::string& key,
                const std::string& fileLabel, const Dict& plist) {
  if (context.deadline.passed()) {
    probe.status = Status::timeout;
    return;
  }
  std::string label = str(plist, {"Label"});
  if (label.empty()) label = fileLabel;
  const std::string program = programOf(plist);

  std::string state = "unknown";
  std::string team;
  if (checkable(context.host, program)) {
    const std::string file = context.host.path(program);
    RunResult display;
    if (signatureRun(context, {"-dv", "--verbose=4", file}, &display)) {
      team = signingTeam(display.err);
      probe.count("signature_displayed");
    }
    if (signatureRun(context, {"--verify", "--strict", file}, nullptr)) {
      probe.count("signature_verified");
      if (label.size() > 9 && label.starts_with("com.apple.") &&
          signatureRun(context, {"--verify", "-R=anchor apple", file}, nullptr)) {
        probe.count("apple_omitted");
        return;
      }
      state = "signed";
    } else {
      team.clear();
    }
  }

  if (program.empty()) {
    probe.count("no_binary");
  } else if (state != "signed") {
    probe.count("signature_unverified");
  } else if (team.empty()) {
    probe.count("missing_team");
  }

  const std::string kind = key.starts_with("0/") ? "launchDaemon" : "launchAgent";
  const std::string vendor = context.rules.vendor(label, team);
  int risk = vendor.empty() ? 0 : 1;
  const auto disabled = plist.find("Disabled");
  if (disabled != plist.end() && boolValue(disabled->second) == "allow") {
    state = "inactive";
    risk = 0;
  }
  const std::string info = trimDots(base(program) + " · " + team);
  Finding& row = probe.add({.category = "extensions",
                            .kind = kind,
                            .key = key,
                            .name = label,
                            .state = state,
                            .info = info,
                            .vendor = vendor,
                            .risk = risk});
  row.revision = digest(program);
  context.rules.annotateTeam(probe, team);
  if (context.deadline.passed()) probe.status = Status::timeout;
}

void probeLaunch(Probe& probe, const ScanContext& context) {
  const Host& host = context.host;
  // Without a home folder there is no user folder to read; "" lists as a missing folder.
  const std::string userAgents = host.home.empty() ? "" : host.home + "/Library/LaunchAgents";
  plistDirs(probe,
            {host.path("/Library/LaunchDaemons"), host.path("/Library/LaunchAgents"), userAgents},
            [&](const std::string& key, const std::string& label, const Dict& plist) {
              launchItem(probe, context, key, label, plist);
            });
}

}  // namespace zorvan::worker
