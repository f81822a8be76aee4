#include "auditcore/RuleStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Files.h"
#include "contracts/Product.h"

namespace zorvan::auditcore {

namespace {

constexpr std::int64_t kCacheCode = static_cast<std::int64_t>(SignedRuleCatalog::Failure::cache);

// An errno that is never 0, so a failure always logs a number that says something went wrong.
std::int64_t codeOf(const std::error_code& error) {
  return error.value() != 0 ? error.value() : EIO;
}

}  // namespace

RuleStore::RuleStore(const std::filesystem::path& directory, contracts::AppLogger& logger,
                     std::string publicKey, std::string builtIn)
    : RuleStore(directory, logger, std::move(publicKey), std::move(builtIn),
                contracts::Product::id()) {}

RuleStore::RuleStore(const std::filesystem::path& directory, contracts::AppLogger& logger,
                     std::string publicKey, std::string builtIn, std::string productId)
    : m_file(directory / kCacheFileName),
      m_logger(&logger),
      m_publicKey(std::move(publicKey)),
      m_builtIn(std::move(builtIn)),
      m_productId(std::move(productId)) {
  loadCache();
}

void RuleStore::loadCache() {
  auto file = base::openRegularFile(m_file);
  if (!file) {
    const std::error_code error = file.error();
    if (error.value() == ENOENT) return;
    // A special file was opened and then refused, like an oversized or foreign one.
    m_logger->event("rules.cache_failed", error.value() == ENODEV
                                              ? contracts::Metrics{}
                                              : contracts::Metrics{{"code", codeOf(error)}});
    return;
  }
  const struct stat& info = file->facts;
  if (info.st_uid != ::geteuid() || info.st_size < 0 ||
      static_cast<std::uint64_t>(info.st_size) > SignedRuleCatalog::kMaxEnvelopeBytes) {
    m_logger->event("rules.cache_failed", {});
    return;
  }
  const auto bytes = base::readToEnd(file->fd.get(), SignedRuleCatalog::kMaxEnvelopeBytes,
                                     static_cast<std::size_t>(info.st_size));
  if (!bytes) {
    m_logger->event("rules.cache_failed", {});
    return;
  }
  auto catalog = verify(*bytes);
  if (!catalog) {
    m_logger->event("rules.cache_failed", {});
    return;
  }
  if (catalog->isNewer(m_builtIn)) {
    m_installed = std::move(*catalog);
    m_logger->event("rules.cached", {});
  }
}

const SignedRuleCatalog* RuleStore::sent() const {
  if (m_pending) return &*m_pending;
  if (m_installed) return &*m_installed;
  return nullptr;
}

const std::string& RuleStore::ruleVersion() const {
  return m_installed ? m_installed->version() : m_builtIn;
}

const std::string& RuleStore::currentVersion() const {
  const SignedRuleCatalog* current = sent();
  return current != nullptr ? current->version() : m_builtIn;
}

base::Result<SignedRuleCatalog, SignedRuleCatalog::Error> RuleStore::verify(
    std::string_view bytes) const {
  return SignedRuleCatalog::verify(bytes, m_publicKey, m_productId);
}

bool RuleStore::stage(SignedRuleCatalog catalog) {
  if (!catalog.isNewer(currentVersion())) return false;
  m_pending = std::move(catalog);
  return true;
}

std::optional<SignedRuleCatalog::Failure> RuleStore::accept(
    const std::optional<std::string>& workerRules) {
  const SignedRuleCatalog* sentCatalog = sent();
  if (sentCatalog == nullptr) return std::nullopt;
  if (!workerRules || *workerRules != sentCatalog->version()) {
    return SignedRuleCatalog::Failure::worker;
  }
  if (!m_pending) return std::nullopt;
  m_installed = std::move(*m_pending);
  m_pending.reset();
  writeCache(*m_installed);
  return std::nullopt;
}

void RuleStore::writeCache(const SignedRuleCatalog& catalog) {
  const std::filesystem::path folder = m_file.parent_path();
  // An existing entry that is not a folder is left to the ownership check below, which names it.
  if (const std::error_code error = base::makeFolders(folder, 0700);
      error && error.value() != EEXIST) {
    m_logger->event("rules.cache_failed", {{"code", codeOf(error)}});
    return;
  }
  if (base::checkOwnedFolder(folder)) {
    m_logger->event("rules.cache_failed", {{"code", kCacheCode}});
    return;
  }
  // The catalog is signed and public: the platform's default mode for a written document.
  if (const std::error_code error =
          base::writeFileAtomically(m_file, catalog.envelope(), 0666, base::ModeRule::underUmask)) {
    m_logger->event("rules.cache_failed", {{"code", codeOf(error)}});
    return;
  }
  m_logger->event("rules.installed",
                  {{"bytes", static_cast<std::int64_t>(catalog.envelope().size())}});
}

bool RuleStore::dropRejected() {
  if (m_pending) {
    m_pending.reset();
    return true;
  }
  if (m_installed) {
    m_installed.reset();
    return true;
  }
  return false;
}

}  // namespace zorvan::auditcore
