// The fixed vocabularies of probe records: every source, status, category, kind, state and
// privacy service the worker may write and the application accepts, as typed enums with their
// words on the wire, plus the counter names that may reach the event log. This is the one place
// these words are listed: the worker writes them from here, the audit core validates the
// worker's answers against them, and the string table's test checks that each has a text.
//
// toText(value) is the value's word; fromText<Enum>(word) the value of a word, none for a word
// outside the list (comparison is exact and case-sensitive). The word lists (kProbeSources, ...)
// are in enum order. Header-only and free of dependencies beyond the standard library; the lists
// are compile-time constants, so there is nothing to initialise or guard between threads.
//
// Counter names stay text: a probe may count what it likes; kCounterKeys only lists the names
// the event log admits.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace zorvan::protocol {

// The source of management-activity records; admitted beside the probe sources wherever record
// sources are checked, but not one of them.
inline constexpr std::string_view kActivitySource = "unified";

enum class ProbeSource {
  enrollment,
  profiles,
  extensions,
  launch,
  certificates,
  preferences,
  agents,
  overrides,
  systemTCC,
  userTCC,
  btm,
  agentLogs,
  fileVaultStatus,
  fileVaultPersonalKey,
  fileVaultInstitutionalKey,
};
inline constexpr std::array<std::string_view, 15> kProbeSources = {
    "enrollment",
    "profiles",
    "extensions",
    "launch",
    "certificates",
    "preferences",
    "agents",
    "overrides",
    "systemTCC",
    "userTCC",
    "btm",
    "agentLogs",
    "fv.status",
    "fv.haspersonalrecoverykey",
    "fv.hasinstitutionalrecoverykey",
};

enum class ProbeStatus { ok, off, denied, missing, partial, format, timeout, limit, error };
inline constexpr std::array<std::string_view, 9> kProbeStatuses = {
    "ok", "off", "denied", "missing", "partial", "format", "timeout", "limit", "error",
};

enum class Category { profiles, extensions, privacy, disk, agents, preferences, certificates };
inline constexpr std::array<std::string_view, 7> kCategories = {
    "profiles", "extensions", "privacy", "disk", "agents", "preferences", "certificates",
};

enum class Kind {
  enrollment,
  dep,
  profile,
  payload,
  mdm,
  ddm,
  passcode,
  network,
  restrictions,
  privacy,
  permission,
  user,
  local,
  managed,
  background,
  extensionPolicy,
  systemExtension,
  endpoint,
  launchAgent,
  launchDaemon,
  caPolicy,
  gatewayCA,
  rootCA,
  status,
  escrow,
  diskPolicy,
  hasPersonalRecoveryKey,
  hasInstitutionalRecoveryKey,
  deviceLock,
  eraseDevice,
  remoteDesktop,
  agent,
  process,
  script,
  scriptEvent,
  checkin,
  policy,
  delivery,
  sync,
  managedPreference,
  reporting,
  forcedExtension,
  privateOff,
  ai,
  aiEndpoint,
  gateway,
};
inline constexpr std::array<std::string_view, 46> kKinds = {
    "enrollment",
    "dep",
    "profile",
    "payload",
    "mdm",
    "ddm",
    "passcode",
    "network",
    "restrictions",
    "privacy",
    "permission",
    "user",
    "local",
    "managed",
    "background",
    "extensionPolicy",
    "systemExtension",
    "endpoint",
    "launchAgent",
    "launchDaemon",
    "caPolicy",
    "gatewayCA",
    "rootCA",
    "status",
    "escrow",
    "diskPolicy",
    "haspersonalrecoverykey",
    "hasinstitutionalrecoverykey",
    "deviceLock",
    "eraseDevice",
    "remoteDesktop",
    "agent",
    "process",
    "script",
    "scriptEvent",
    "checkin",
    "policy",
    "delivery",
    "sync",
    "managedPreference",
    "reporting",
    "forcedExtension",
    "privateOff",
    "ai",
    "aiEndpoint",
    "gateway",
};

enum class State {
  yes,
  no,
  unknown,
  present,
  installed,
  inactive,
  active,
  configured,
  locked,
  signedCode,
  pending,
  allow,
  deny,
  prompt,
  unconfirmed,
  trusted,
  limited,
  expired,
  root,
  observed,
};
inline constexpr std::array<std::string_view, 20> kStates = {
    "yes",         "no",      "unknown", "present", "installed", "inactive", "active",
    "configured",  "locked",  "signed",  "pending", "allow",     "deny",     "prompt",
    "unconfirmed", "trusted", "limited", "expired", "root",      "observed",
};

// The privacy service names a privacy row carries in its info text.
enum class Service {
  systemPolicyAllFiles,
  screenCapture,
  listenEvent,
  accessibility,
  appleEvents,
  systemPolicySysAdminFiles,
  postEvent,
  camera,
  microphone,
  systemPolicyDocumentsFolder,
  systemPolicyDesktopFolder,
  systemPolicyDownloadsFolder,
  systemPolicyNetworkVolumes,
  systemPolicyRemovableVolumes,
  addressBook,
  calendar,
  reminders,
  photos,
  bluetoothAlways,
};
inline constexpr std::array<std::string_view, 19> kServices = {
    "SystemPolicyAllFiles",
    "ScreenCapture",
    "ListenEvent",
    "Accessibility",
    "AppleEvents",
    "SystemPolicySysAdminFiles",
    "PostEvent",
    "Camera",
    "Microphone",
    "SystemPolicyDocumentsFolder",
    "SystemPolicyDesktopFolder",
    "SystemPolicyDownloadsFolder",
    "SystemPolicyNetworkVolumes",
    "SystemPolicyRemovableVolumes",
    "AddressBook",
    "Calendar",
    "Reminders",
    "Photos",
    "BluetoothAlways",
};

// The counter names that may reach the event log.
inline constexpr std::array<std::string_view, 90> kCounterKeys = {
    "mdm_host_visible",
    "mdm_org_visible",
    "mdm_vendor_visible",
    "user_approved",
    "enrollment_conflict",
    "mdm_identity_conflict",
    "mdm_host_unreadable",
    "ade_cache_ms",
    "ade_cache_exit",
    "ade_cache_org",
    "ade_cache_unavailable",
    "used_db",
    "used_cli",
    "extensions_listed",
    "unparsed",
    "btm_parsed",
    "signature_displayed",
    "signature_verified",
    "apple_omitted",
    "built_in",
    "admin_rules",
    "trust_unavailable",
    "non_builtin_ca",
    "profile_count",
    "profile_items_shape",
    "configuration_shape",
    "payload_count",
    "payload_unmapped",
    "pppc_unreadable",
    "pppc_incomplete",
    "pppc_overlapping",
    "pppc_unknown",
    "pppc_rules",
    "services_containers",
    "modern_schema",
    "legacy_schema",
    "has_auth_reason",
    "paths_checked",
    "agents_matched",
    "root_children",
    "process_count",
    "log_lines",
    "log_time_unknown",
    "log_denied",
    "tail_reads",
    "older_than_month",
    "files_missing",
    "read_denied",
    "decode_failed",
    "invalid_mapping",
    "truncated",
    "scope_device",
    "scope_user",
    "profile_managed",
    "privacy_restricted",
    "profile_local",
    "swg_matches",
    "declarations",
    "system_root_excluded",
    "tx_unsupported",
    "scope_unknown",
    "supplement_added",
    "supplement_duplicates",
    "supplement_ms",
    "supplement_exit",
    "supplement_failed",
    "primary_failed",
    "files_checked",
    "not_regular",
    "stat_failed",
    "cmd_denied",
    "cmd_timeout",
    "cmd_missing",
    "cmd_error",
    "cmd_limit",
    "system_database_unreadable",
    "signature_unverified",
    "no_binary",
    "missing_team",
    "stale_tcc",
    "indirect_target",
    "auth_unknown",
    "disagreements",
    "team_catalog_match",
    "team_catalog_missing",
    "managed_decisions",
    "user_decisions",
    "other_decisions",
    "agent_log_files",
    "overlay_empty",
};

// Each enum's word list, and its last value (to check at compile time that both have the same
// length).
template <typename E>
struct WordsOf;
template <>
struct WordsOf<ProbeSource> {
  static constexpr const auto& kWords = kProbeSources;
  static constexpr ProbeSource kLast = ProbeSource::fileVaultInstitutionalKey;
};
template <>
struct WordsOf<ProbeStatus> {
  static constexpr const auto& kWords = kProbeStatuses;
  static constexpr ProbeStatus kLast = ProbeStatus::error;
};
template <>
struct WordsOf<Category> {
  static constexpr const auto& kWords = kCategories;
  static constexpr Category kLast = Category::certificates;
};
template <>
struct WordsOf<Kind> {
  static constexpr const auto& kWords = kKinds;
  static constexpr Kind kLast = Kind::gateway;
};
template <>
struct WordsOf<State> {
  static constexpr const auto& kWords = kStates;
  static constexpr State kLast = State::observed;
};
template <>
struct WordsOf<Service> {
  static constexpr const auto& kWords = kServices;
  static constexpr Service kLast = Service::bluetoothAlways;
};

template <typename E>
constexpr std::string_view toText(E value) {
  return WordsOf<E>::kWords[static_cast<std::size_t>(value)];
}

template <typename E>
constexpr std::optional<E> fromText(std::string_view word) {
  const auto& words = WordsOf<E>::kWords;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == word) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <std::size_t N>
constexpr bool contains(const std::array<std::string_view, N>& words, std::string_view word) {
  for (std::string_view member : words) {
    if (member == word) return true;
  }
  return false;
}

template <std::size_t N>
constexpr bool allDistinct(const std::array<std::string_view, N>& words) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (words[i] == words[j]) return false;
    }
  }
  return true;
}

template <typename E>
constexpr bool listMatchesEnum() {
  const auto& words = WordsOf<E>::kWords;
  return static_cast<std::size_t>(WordsOf<E>::kLast) + 1 == words.size() && allDistinct(words);
}

static_assert(listMatchesEnum<ProbeSource>() && listMatchesEnum<ProbeStatus>() &&
              listMatchesEnum<Category>() && listMatchesEnum<Kind>() && listMatchesEnum<State>() &&
              listMatchesEnum<Service>() && allDistinct(kCounterKeys));
static_assert(!contains(kProbeSources, kActivitySource));

constexpr bool isProbeSource(std::string_view word) { return contains(kProbeSources, word); }
// A probe source or the activity source: what a record's source may be.
constexpr bool isRecordSource(std::string_view word) {
  return word == kActivitySource || isProbeSource(word);
}
constexpr bool isProbeStatus(std::string_view word) { return contains(kProbeStatuses, word); }
constexpr bool isCategory(std::string_view word) { return contains(kCategories, word); }
constexpr bool isKind(std::string_view word) { return contains(kKinds, word); }
constexpr bool isState(std::string_view word) { return contains(kStates, word); }
constexpr bool isService(std::string_view word) { return contains(kServices, word); }
constexpr bool isCounterKey(std::string_view word) { return contains(kCounterKeys, word); }

}  // namespace zorvan::protocol
