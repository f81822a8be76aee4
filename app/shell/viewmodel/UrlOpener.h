#pragma once

// Hands a link to the desktop to open (a settings pane, a web page). DesktopUrlOpener goes through
// QDesktopServices; MemoryUrlOpener (testing/) records the links for tests. open() does not block
// and answers whether the desktop took the link. Main thread only.

#include <QDesktopServices>
#include <QUrl>

namespace zorvan::shell {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;

  virtual bool open(const QUrl& url) = 0;
};

class DesktopUrlOpener final : public UrlOpener {
 public:
  bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

}  // namespace zorvan::shell
