#pragma once

// What the panel's footer shows, decided from the view model's values at each redraw:
//  - the note: the text of "localOnly";
//  - the warning button only after a failed or partial scan; tooltip the text of "failure" (a
//    failure wins over partial) or "partial", " · ", then the text of "exportLogs", which is also
//    its accessible name;
//  - while scanning the mini progress in place of the scan button; else the scan button, labelled
//    "scan", its tooltip followed by " · " and the snapshot's update time when there is one;
//  - the settings button, labelled by the application's text of "settings".
//
// ScanTimeFormat writes a time of day with seconds in ICU's medium time style ("14:05:09",
// "2:05:09 PM"): the process's own locale by default, since the time follows the system's
// locale rather than the interface language. It belongs to one thread at a time.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "app/panel/logic/PanelText.h"
#include "auditcore/Snapshot.h"

namespace zorvan::panel {

class ScanTimeFormat {
 public:
  // `locale` an ICU locale identifier ("de_DE"), the process default when empty; `timeZone` an
  // IANA identifier, the system's when empty.
  explicit ScanTimeFormat(const QByteArray& locale = {}, const QByteArray& timeZone = {});
  ~ScanTimeFormat();
  ScanTimeFormat(const ScanTimeFormat&) = delete;
  ScanTimeFormat& operator=(const ScanTimeFormat&) = delete;

  // An empty text when ICU could not make a formatter.
  QString format(auditcore::TimePoint time) const;

 private:
  struct Format;
  std::unique_ptr<Format> m_format;
};

struct PanelFooterContent {
  QString note;
  std::optional<QString> warningToolTip;  // present exactly when the warning button shows
  QString warningLabel;
  bool scanning = false;
  QString scanLabel;
  QString scanToolTip;
  QString settingsLabel;

  friend bool operator==(const PanelFooterContent&, const PanelFooterContent&) = default;
};

PanelFooterContent panelFooterContent(const PanelText& text, const auditcore::Snapshot& snapshot,
                                      bool failure, bool scanning, const ScanTimeFormat& time);

}  // namespace zorvan::panel
