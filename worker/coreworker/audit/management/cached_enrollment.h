// The organisation of an automated device enrollment, from the enrollment record the profiles
// tool keeps cached, for when the enrollment status named none.
#pragma once

#include <optional>
#include <string_view>

#include "worker/coreworker/audit/model/deadline.h"
#include "worker/coreworker/audit/model/host.h"
#include "worker/coreworker/audit/model/probe.h"
#include "worker/coreworker/audit/model/value.h"

namespace zorvan::worker {

inline constexpr auto kCachedEnrollmentLimit = std::chrono::seconds(4);

// The record in the tool's output: a property list or JSON document, or else the text after the
// first "=" of a "Device Enrollment configuration" listing. Nothing when neither reads.
std::optional<Dict> cachedEnrollmentRecord(std::string_view output);

// Runs only for an "ok" record with a "dep" row "yes" and whose last "enrollment" row is "yes"
// without organisation. The run (4 s) leaves status, exit, bytes, read and errors alone; it adds
// its time to "ade_cache_ms" and its exit code to "ade_cache_exit", and counts
// "ade_cache_unavailable" when it fails or its output names no single organisation.
void cachedEnrollment(Probe& probe, const Host& host, const Deadline& deadline);

// For an "enrollment" row "yes" without organisation: the one organisation named anywhere in the
// record ("OrganizationName", else "OrganizationDisplayName" of every dictionary) becomes the
// row's, counting "ade_cache_org"; none or several count "ade_cache_unavailable".
void applyCachedOrganization(Probe& probe, Finding& row, const Dict& record);

}  // namespace zorvan::worker
