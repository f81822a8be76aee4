#pragma once

// Where the user picks the file an export is saved to: a small seam over the desktop's save
// dialog. The desktop layer provides the dialog; MemorySavePanel (testing/) is the fake for tests.
//
// begin() shows the panel without blocking and returns at once. `done` runs exactly once, on the
// main thread from the event loop (never inside begin()), with the chosen file, or with none when
// the user cancelled or the panel gave no file. A panel destroyed before the user answered never
// runs `done`. Main thread only.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>

namespace zorvan::shell {

// The one kind of file a save panel offers: a description and its file-name patterns, shown as a
// file-name filter ("JSON (*.json)").
struct ContentType {
  QString description;
  QStringList patterns;

  static ContentType json() { return {QStringLiteral("JSON"), {QStringLiteral("*.json")}}; }
  static ContentType markdown() { return {QStringLiteral("Markdown"), {QStringLiteral("*.md")}}; }
  static ContentType png() { return {QStringLiteral("PNG"), {QStringLiteral("*.png")}}; }

  // What a bare file name gets: the first pattern's extension ("json" for "*.json").
  QString defaultSuffix() const {
    if (patterns.isEmpty() || !patterns.front().startsWith(QLatin1String("*."))) return {};
    return patterns.front().mid(2);
  }

  QString nameFilter() const {
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }

  friend bool operator==(const ContentType&, const ContentType&) = default;
};

class SavePanel {
 public:
  using Completion = std::function<void(std::optional<std::filesystem::path> file)>;

  virtual ~SavePanel() = default;

  virtual void begin(const QString& proposedName, const ContentType& type, Completion done) = 0;
};

}  // namespace zorvan::shell
