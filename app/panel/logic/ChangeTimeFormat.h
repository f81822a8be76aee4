#pragma once

// The time line of a change: abbreviated month, day, hour (with the AM/PM marker where the locale
// uses a 12-hour clock), minutes and seconds, no year, in a locale's own order and punctuation.
// ICU's pattern generator picks the locale's pattern for the skeleton "MMMdjmmss" (QLocale has no
// skeletons).
//
// The locale is a language identifier ("en", "de", "ja", "zh-Hans", "pt-BR"); the time zone an
// IANA identifier, the system's own when empty. A formatter is built once per locale and zone and
// may then format many times; it belongs to one thread at a time.

#include <QByteArray>
#include <QString>
#include <memory>

namespace zorvan::panel {

class ChangeTimeFormat {
 public:
  static constexpr const char* kSkeleton = "MMMdjmmss";

  explicit ChangeTimeFormat(const QString& locale, const QByteArray& timeZone = {});
  ~ChangeTimeFormat();
  ChangeTimeFormat(const ChangeTimeFormat&) = delete;
  ChangeTimeFormat& operator=(const ChangeTimeFormat&) = delete;

  // `seconds` since 1970-01-01 00:00 UTC; an empty text when ICU could not make a formatter.
  QString format(double seconds) const;

 private:
  struct Format;
  std::unique_ptr<Format> m_format;
};

}  // namespace zorvan::panel
