#pragma once

// The settings sidebar's width: its preference, its bounds and the one clamp that the layout and
// the resize handle share.
//
// The preference kStorageKey holds the wanted width in points, unclamped; a stored value that is
// not a finite number (absent, a text, NaN) reads as kDefaultWidth. Consumers clamp where they use
// it, so a stored 150 lays out at 200 and stays stored until the user resizes.

#include <QObject>

#include "app/settings/logic/Binding.h"
#include "app/shell/preferences/Preferences.h"

namespace zorvan::settings {

inline constexpr const char* kSidebarWidthKey = "com.zorvan.settingsSidebarWidth";
inline constexpr double kSidebarDefaultWidth = 260;
inline constexpr double kSidebarMinWidth = 200;
inline constexpr double kSidebarMaxWidth = 380;
// The strip of the detail area beside the divider that resizes the sidebar.
inline constexpr int kSidebarResizeHandleWidth = 12;

// `width` raised to `minWidth` when at or below it, then lowered to `maxWidth` when above it (so
// `maxWidth` wins when the bounds cross). NaN passes through unchanged: callers that write keep it
// out (SidebarWidthSetting::setWidth, SidebarResizeHandle).
double clampSidebarWidth(double width, double minWidth = kSidebarMinWidth,
                         double maxWidth = kSidebarMaxWidth);

// The width preference as a value with a change signal. Main thread only; the preferences must
// outlive it.
class SidebarWidthSetting final : public QObject {
  Q_OBJECT

 public:
  explicit SidebarWidthSetting(shell::Preferences& preferences, QObject* parent = nullptr);

  // The stored width, unclamped; kSidebarDefaultWidth when nothing finite is stored.
  double width() const;
  // width() clamped to the sidebar's bounds: the laid-out width.
  double layoutWidth() const { return clampSidebarWidth(width()); }
  // Stores `width` and emits widthChanged() when it differs from width(); a value that is not a
  // finite number is ignored.
  void setWidth(double width);
  // A binding over width() and setWidth(); valid while this object lives.
  Binding<double> binding();

 signals:
  void widthChanged(double width);

 private:
  shell::Preferences& m_preferences;
};

}  // namespace zorvan::settings
