#include "app/panel/logic/PanelFooterContent.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <chrono>

#include "app/shell/text/SettingsStrings.h"

namespace zorvan::panel {

namespace {

const QString kSeparator = QStringLiteral(" \u00B7 ");

}  // namespace

struct ScanTimeFormat::Format {
  std::unique_ptr<icu::DateFormat> format;
};

ScanTimeFormat::ScanTimeFormat(const QByteArray& locale, const QByteArray& timeZone) {
  const icu::Locale icuLocale =
      locale.isEmpty() ? icu::Locale::getDefault() : icu::Locale(locale.constData());
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, icuLocale));
  if (!format) return;
  format->adoptTimeZone(timeZone.isEmpty()
                            ? icu::TimeZone::createDefault()
                            : icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                                  icu::StringPiece(timeZone.constData()))));
  m_format = std::make_unique<Format>(Format{std::move(format)});
}

ScanTimeFormat::~ScanTimeFormat() = default;

QString ScanTimeFormat::format(auditcore::TimePoint time) const {
  if (!m_format) return {};
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  icu::UnicodeString text;
  m_format->format->format(static_cast<UDate>(millis), text);
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

PanelFooterContent panelFooterContent(const PanelText& text, const auditcore::Snapshot& snapshot,
                                      bool failure, bool scanning, const ScanTimeFormat& time) {
  PanelFooterContent footer;
  footer.note = text.text("localOnly");
  footer.warningLabel = text.text("exportLogs");
  if (failure || snapshot.partial()) {
    footer.warningToolTip =
        text.text(failure ? "failure" : "partial") + kSeparator + footer.warningLabel;
  }
  footer.scanning = scanning;
  footer.scanLabel = text.text("scan");
  footer.scanToolTip = footer.scanLabel;
  if (snapshot.updated()) {
    const QString at = time.format(*snapshot.updated());
    if (!at.isEmpty()) footer.scanToolTip += kSeparator + at;
  }
  footer.settingsLabel = shell::SettingsStrings::text("settings", text.language());
  return footer;
}

}  // namespace zorvan::panel
