#include "auditcore/ManagementActivity.h"

#include <array>
#include <nlohmann/json.hpp>

#include "auditcore/Text.h"

namespace zorvan::auditcore {

namespace {

constexpr std::array<std::string_view, 2> kDaemons = {"mdmclient", "remotemanagementd"};
constexpr std::array<std::string_view, 6> kDeliveryPhrases = {
    "installprofile", "removeprofile",       "install profile",
    "remove profile", "install certificate", "apply declaration",
};
constexpr std::array<std::string_view, 4> kSyncPhrases = {"checkin", "check-in", "inventory",
                                                          "declaration sync"};
constexpr std::array<std::int64_t, 4> kRetrySeconds = {5, 15, 60, 300};

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& phrases) {
  for (std::string_view phrase : phrases) {
    if (text.find(phrase) != std::string_view::npos) return true;
  }
  return false;
}

// The last non-empty piece between slashes; empty when there is none.
std::string_view lastPathPiece(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<ManagementActivity> ManagementActivity::parse(std::string_view line) {
  if (line.size() >= kMaxLineBytes) return std::nullopt;
  // The parser works without recursion and the line is bounded, so hostile nesting costs at most
  // a bounded amount of memory; no exceptions: a broken line is just not activity.
  const nlohmann::json object = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return std::nullopt;

  auto path = object.find("processImagePath");
  if (path == object.end()) path = object.find("process");
  if (path == object.end() || !path->is_string()) return std::nullopt;
  const std::string_view process = lastPathPiece(path->get_ref<const std::string&>());
  if (process.empty()) return std::nullopt;
  bool daemon = false;
  for (std::string_view name : kDaemons) daemon = daemon || process == name;
  if (!daemon) return std::nullopt;

  const auto message = object.find("eventMessage");
  if (message == object.end() || !message->is_string()) return std::nullopt;
  const std::string lower = lowercased(message->get_ref<const std::string&>());
  if (containsAny(lower, kDeliveryPhrases)) {
    return ManagementActivity{"delivery", std::string(process)};
  }
  if (containsAny(lower, kSyncPhrases)) return ManagementActivity{"sync", std::string(process)};
  return std::nullopt;
}

std::int64_t ManagementActivity::retrySeconds(std::int64_t attempt) {
  if (attempt < 0) attempt = 0;
  if (attempt > 3) attempt = 3;
  return kRetrySeconds[static_cast<std::size_t>(attempt)];
}

}  // namespace zorvan::auditcore
