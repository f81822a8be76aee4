// The inspection lists over the large reference Mac (worker/tests/reference_mac), scanned through
// the worker's test harness and decoded into a snapshot.
//
// Quick (default): the profiles and enrollment records, 3,002 findings of the categories
// profiles, privacy and disk. --large: the whole Mac (about 23,000 findings).
//
// Measured:
//  - preparing the rows once per snapshot and language (InspectionRows: every row's twelve search
//    texts folded, every category sorted);
//  - a query typed character by character: per keystroke, the sections, filter and order of every
//    tab's list (policies, access with deep scanning on, activity, security), i.e. all rows;
//  - the baseline of the same keystrokes: a byte substring scan of the same twelve texts of every
//    row (as UTF-8) and a byte-order stable sort of the rows that match.
// Each figure is the fastest of several rounds (the machines here are shared and noisy). The
// headline is the ratio of a keystroke to its baseline; the goal is at most 4, and under 16 ms a
// keystroke.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/panel/logic/InspectionList.h"
#include "app/panel/logic/InspectionRows.h"
#include "app/shell/Provider.h"
#include "contracts/AuditStrings.h"
#include "reference_mac_scan.h"

namespace {

using zorvan::auditcore::Finding;
using zorvan::auditcore::Probe;
using zorvan::auditcore::Snapshot;
using zorvan::panel::InspectionList;
using zorvan::panel::InspectionRows;
using zorvan::panel::ListSettings;
using zorvan::panel::PanelText;

constexpr int kRounds = 7;
const char* const kQuery = "com.crowdstrike.falcon";

double seconds(const std::function<void()>& work) {
  double fastest = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    fastest = std::min(
        fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return fastest;
}

Snapshot largeMac(bool whole) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zorvan-bench-panel-" + std::to_string(getpid()));
  const auto scan = zorvan::testing::scanReferenceMac("large", folder.string());
  std::filesystem::remove_all(folder);
  if (!scan.failure.empty()) {
    std::fprintf(stderr, "reference Mac: %s\n", scan.failure.c_str());
    std::exit(1);
  }
  const nlohmann::json answer = nlohmann::json::parse(scan.answer);
  std::vector<Probe> probes;
  for (const auto& record : answer.at("result")) {
    auto probe = Probe::decode(record);
    if (!probe.ok()) {
      std::fprintf(stderr, "undecodable record\n");
      std::exit(1);
    }
    if (whole || probe->source == "profiles" || probe->source == "enrollment") {
      probes.push_back(std::move(*probe));
    }
  }
  return Snapshot(std::move(probes), std::nullopt, "1");
}

// The baseline's texts: the same twelve per row, as the bytes they are.
std::vector<std::vector<std::string>> byteTexts(const InspectionRows& rows) {
  std::vector<std::vector<std::string>> texts;
  for (std::size_t i = 0; i < rows.snapshot().rows().size(); ++i) {
    std::vector<std::string> parts;
    for (const QString& text :
         InspectionRows::searchTexts(rows.snapshot().rows()[i], rows.source(i), rows.text())) {
      parts.push_back(text.toStdString());
    }
    texts.push_back(std::move(parts));
  }
  return texts;
}

std::size_t baselineKeystroke(const std::vector<Finding>& rows,
                              const std::vector<std::vector<std::string>>& texts,
                              const std::string& query) {
  std::vector<const Finding*> kept;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& parts = texts[i];
    if (query.empty() || std::any_of(parts.begin(), parts.end(), [&](const std::string& part) {
          return part.find(query) != std::string::npos;
        })) {
      kept.push_back(&rows[i]);
    }
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Finding* a, const Finding* b) {
    return std::tie(a->category, a->name, a->id) < std::tie(b->category, b->name, b->id);
  });
  return kept.size();
}

std::size_t listKeystroke(const InspectionRows& rows, const QString& query) {
  static const std::vector<QStringList> kTabs = {
      {"profiles", "preferences"}, {"privacy"}, {"extensions", "agents"}, {"certificates", "disk"}};
  const ListSettings settings{true, false, zorvan::shell::defaultProviderIds()};
  std::size_t shown = 0;
  for (const QStringList& categories : kTabs) {
    InspectionList list(categories);
    list.setQuery(query);
    for (const auto& section : list.content(rows, settings).sections) {
      shown += section.section.rows.size();
    }
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  const bool whole = argc > 1 && std::strcmp(argv[1], "--large") == 0;
  const Snapshot snapshot = largeMac(whole);
  const PanelText text(zorvan::contracts::AuditStrings::values(),
                       zorvan::contracts::AppLanguage::english);
  const QLocale locale(QLocale::English);
  std::printf("findings %zu\n", snapshot.rows().size());

  const double prepare = seconds([&] { InspectionRows prepared(snapshot, text, locale); });
  const InspectionRows rows(snapshot, text, locale);
  const auto texts = byteTexts(rows);

  const std::string query = kQuery;
  double typed = 0;
  double baseline = 0;
  std::size_t shown = 0;
  std::size_t matched = 0;
  for (std::size_t length = 1; length <= query.size(); ++length) {
    const std::string prefix = query.substr(0, length);
    const QString typedPrefix = QString::fromStdString(prefix);
    typed += seconds([&] { shown = listKeystroke(rows, typedPrefix); });
    baseline += seconds([&] { matched = baselineKeystroke(snapshot.rows(), texts, prefix); });
  }
  const double keystrokes = static_cast<double>(query.size());
  std::printf("prepare rows once: %.2f ms\n", 1e3 * prepare);
  std::printf(
      "query \"%s\" typed: %.3f ms a keystroke (last: %zu rows shown), baseline %.3f ms "
      "(last: %zu rows)\n",
      kQuery, 1e3 * typed / keystrokes, shown, 1e3 * baseline / keystrokes, matched);
  std::printf("typing with one preparation: ratio %.2f\n", (prepare + typed) / baseline);
  std::printf("ms per keystroke %.3f\n", 1e3 * typed / keystrokes);
  std::printf("panel ratio %.2f\n", typed / baseline);
  return 0;
}
