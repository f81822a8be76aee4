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
//  - the change timeline over 20,000 events a minute apart: the period filter (30 days) against
//    a bare pass over the same events, and building and painting its first screen (the rows that
//    fill a 530-pixel panel: texts, time lines, heights and cards at scale 2), with the number of
//    rows that screen built.
//  - the policies tab on the same rows: building its list (sections, filter, order and the item
//    model the list view shows) and painting its first screen (the items that fill a 530-pixel
//    panel at scale 2), and per keystroke of the query the same list rebuilt, with the resident
//    memory the tab's items added (goals: under 100 ms to build and paint, under 16 ms a key,
//    under 20 MiB).
// Each figure is the fastest of several rounds (the machines here are shared and noisy). The
// headline is the ratio of a keystroke to its baseline; the goal is at most 4, and under 16 ms a
// keystroke.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/panel/logic/ChangeListModel.h"
#include "app/panel/logic/ChangeRowPainter.h"
#include "app/panel/logic/InspectionCardPainter.h"
#include "app/panel/logic/InspectionList.h"
#include "app/panel/logic/InspectionListItems.h"
#include "app/panel/logic/InspectionRows.h"
#include "app/shell/preferences/Provider.h"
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

// The events of a busy history, newest first, one a minute.
class BusyHistory final : public zorvan::panel::PanelModel {
 public:
  BusyHistory(std::size_t count, double now) {
    const char* const actions[] = {"added", "removed", "modified", "observed"};
    for (std::size_t i = 0; i < count; ++i) {
      zorvan::auditcore::Change change;
      change.id = static_cast<std::int64_t>(i + 1);
      change.time = now - 60.0 * static_cast<double>(i);
      change.source = "systemTCC";
      change.category = "privacy";
      change.kind = "permission";
      change.action = actions[i % 4];
      change.before = "allow";
      change.after = "deny";
      change.risk = static_cast<std::int64_t>(i % 4);
      change.reference = "ref" + std::to_string(i % 50);
      m_events.push_back(std::move(change));
    }
    for (int i = 0; i < 50; ++i) m_names["ref" + std::to_string(i)] = "App " + std::to_string(i);
  }
  const Snapshot& snapshot() const override { return m_snapshot; }
  const std::vector<zorvan::auditcore::Change>& events() const override { return m_events; }
  bool deep() const override { return false; }
  const zorvan::panel::VisibleNames& visibleNames() const override { return m_names; }
  void exportReport(int, bool) override {}
  void exportDiagnostics() override {}
  void save(const QByteArray&, const QString&, const zorvan::shell::ContentType&) override {}

 private:
  Snapshot m_snapshot;
  std::vector<zorvan::auditcore::Change> m_events;
  zorvan::panel::VisibleNames m_names;
};

void timeline(const PanelText& text) {
  constexpr std::size_t kEvents = 20000;
  constexpr double kNow = 1'750'000'000;
  constexpr int kWidth = 360;
  constexpr int kHeight = 530;
  BusyHistory history(kEvents, kNow);
  std::size_t kept = 0;
  const double filter =
      seconds([&] { kept = zorvan::panel::recentChanges(history.events(), 30, kNow).size(); });
  std::size_t counted = 0;
  const double pass = seconds([&] {
    counted = 0;
    for (const auto& change : history.events()) counted += change.time >= kNow - 30 * 86400.0;
  });

  int built = 0;
  const double screen = seconds([&] {
    zorvan::panel::ChangeListModel list(history, [] { return kNow; });
    list.setText(text, "UTC");
    QImage image(QSize(2 * kWidth, 2 * kHeight), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::white);
    QPainter painter(&image);
    zorvan::panel::ChangeRowPainter rows;
    qreal y = 0;
    built = 0;
    for (int row = list.firstChangeRow(); row < list.rowCount() && y < kHeight; ++row, ++built) {
      const auto& content = list.contentAt(row);
      const qreal height = zorvan::panel::ChangeRowPainter::heightForWidth(content, kWidth - 32);
      rows.paint(painter, QRectF(16, y, kWidth - 32, height), content, QGuiApplication::palette());
      y += height + 9;
    }
  });
  std::printf("timeline: %zu events, %zu in 30 days (bare pass %zu)\n", kEvents, kept, counted);
  std::printf("timeline period filter: %.3f ms, bare pass %.3f ms, ratio %.2f\n", 1e3 * filter,
              1e3 * pass, filter / pass);
  std::printf("timeline first screen: %.2f ms, %d rows built of %zu\n", 1e3 * screen, built, kept);
}

// Resident memory in MiB, from /proc/self/statm (0 where it cannot be read).
double residentMiB() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  long pages = 0;
  long resident = 0;
  const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
  std::fclose(file);
  return read == 2 ? static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0) : 0;
}

// The policies tab's list and its first screen of cards, painted at scale 2.
std::size_t policiesFirstScreen(const std::shared_ptr<const InspectionRows>& rows,
                                const QString& query, zorvan::panel::InspectionListItems& items,
                                bool paint) {
  using zorvan::panel::CardVariant;
  using zorvan::panel::InspectionCardPainter;
  using zorvan::panel::ItemKind;
  InspectionList list({"profiles", "preferences"});
  list.setQuery(query);
  const ListSettings settings{false, false, zorvan::shell::defaultProviderIds()};
  items.setContent(list.content(*rows, settings), rows, false);
  if (!paint) return items.items().size();
  constexpr qreal kWidth = 328;
  QImage screen(720, 1060, QImage::Format_ARGB32_Premultiplied);
  screen.setDevicePixelRatio(2);
  screen.fill(Qt::transparent);
  QPainter painter(&screen);
  InspectionCardPainter cards;
  qreal y = 0;
  std::size_t painted = 0;
  for (const auto& item : items.items()) {
    if (y > 530) break;
    if (item.kind != ItemKind::card) {
      y += 24;
      continue;
    }
    const qreal height =
        InspectionCardPainter::heightForWidth(item.card, kWidth, CardVariant::list);
    cards.paint(painter, QRectF(16, y, kWidth, height), item.card, CardVariant::list, false,
                QPalette());
    y += height + 8;
    ++painted;
  }
  return painted;
}

void policiesTab(const std::shared_ptr<const InspectionRows>& rows) {
  const double before = residentMiB();
  zorvan::panel::InspectionListItems kept;
  policiesFirstScreen(rows, {}, kept, false);
  const double grown = residentMiB() - before;
  std::size_t painted = 0;
  const double build = seconds([&] {
    zorvan::panel::InspectionListItems items;
    painted = policiesFirstScreen(rows, {}, items, true);
  });
  const std::string query = kQuery;
  double typed = 0;
  zorvan::panel::InspectionListItems items;
  for (std::size_t length = 1; length <= query.size(); ++length) {
    const QString prefix = QString::fromStdString(query.substr(0, length));
    typed += seconds([&] { policiesFirstScreen(rows, prefix, items, false); });
  }
  std::printf(
      "policies tab: build and first screen %.2f ms (%zu cards painted, %zu items), %.3f ms a "
      "keystroke, resident growth %.1f MiB\n",
      1e3 * build, painted, kept.items().size(), 1e3 * typed / static_cast<double>(query.size()),
      grown);
}

}  // namespace

int main(int argc, char** argv) {
  const bool whole = argc > 1 && std::strcmp(argv[1], "--large") == 0;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication application(qtArgc, argv);
  const Snapshot snapshot = largeMac(whole);
  const PanelText text(zorvan::contracts::AuditStrings::values(),
                       zorvan::contracts::AppLanguage::english);
  const QLocale locale(QLocale::English);
  std::printf("findings %zu\n", snapshot.rows().size());

  const double prepare = seconds([&] { InspectionRows prepared(snapshot, text, locale); });
  const auto rows = std::make_shared<const InspectionRows>(snapshot, text, locale);
  const auto texts = byteTexts(*rows);

  const std::string query = kQuery;
  double typed = 0;
  double baseline = 0;
  std::size_t shown = 0;
  std::size_t matched = 0;
  for (std::size_t length = 1; length <= query.size(); ++length) {
    const std::string prefix = query.substr(0, length);
    const QString typedPrefix = QString::fromStdString(prefix);
    typed += seconds([&] { shown = listKeystroke(*rows, typedPrefix); });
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
  timeline(text);
  policiesTab(rows);
  std::printf("panel ratio %.2f\n", typed / baseline);
  return 0;
}
