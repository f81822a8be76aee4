#pragma once

// The fake UrlOpener for tests: records the links and answers that the desktop took each.

#include <QList>
#include <QUrl>

#include "app/shell/viewmodel/UrlOpener.h"

namespace zorvan::shell {

class MemoryUrlOpener final : public UrlOpener {
 public:
  bool open(const QUrl& url) override {
    m_opened.append(url);
    return true;
  }

  const QList<QUrl>& opened() const { return m_opened; }

 private:
  QList<QUrl> m_opened;
};

}  // namespace zorvan::shell
