#include "RuleStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "Product.h"

namespace zorvan::auditcore {

namespace {

constexpr std::int64_t kCacheCode = static_cast<std::int64_t>(SignedRuleCatalog::Failure::cache);

class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  // Closes now and reports the close's own error, which for a written file can be the write's.
  int close() {
    const int result = ::close(m_fd);
    m_fd = -1;
    return result;
  }

 private:
  int m_fd;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// An errno that is never 0, so a failure always logs a number that says something went wrong.
int lastError() { return errno != 0 ? errno : EIO; }

// Writes `bytes` into a new file beside `file` and renames it over `file`, so a reader sees the
// old or the new content, never a part. Returns 0 or the errno of the step that failed.
int replaceAtomically(const std::filesystem::path& file, std::string_view bytes) {
  std::random_device random;
  for (int attempt = 0; attempt < 8; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", random(), random());
    const std::filesystem::path temporary =
        file.parent_path() / ("." + file.filename().string() + suffix);
    // 0666 under the process's umask: the platform's default mode for a written document.
    Descriptor fd(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.valid()) {
      if (errno == EEXIST) continue;
      return lastError();
    }
    int error = 0;
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) error = lastError();
    if (fd.close() != 0 && error == 0) error = lastError();
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = lastError();
    if (error != 0) ::unlink(temporary.c_str());
    return error;
  }
  return EEXIST;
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
  Descriptor fd(::open(m_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno != ENOENT) m_logger->event("rules.cache_failed", {{"code", lastError()}});
    return;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
      info.st_size < 0 ||
      static_cast<std::uint64_t>(info.st_size) > SignedRuleCatalog::kMaxEnvelopeBytes) {
    m_logger->event("rules.cache_failed", {});
    return;
  }
  // One byte more than allowed is read, so a file that grew since fstat is caught too.
  std::string bytes(SignedRuleCatalog::kMaxEnvelopeBytes + 1, '\0');
  std::size_t held = 0;
  while (held < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + held, bytes.size() - held);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      m_logger->event("rules.cache_failed", {});
      return;
    }
    if (n == 0) break;
    held += static_cast<std::size_t>(n);
  }
  bytes.resize(held);
  if (held > SignedRuleCatalog::kMaxEnvelopeBytes) {
    m_logger->event("rules.cache_failed", {});
    return;
  }
  auto catalog = verify(bytes);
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

Result<SignedRuleCatalog, SignedRuleCatalog::Error> RuleStore::verify(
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
  errno = 0;
  // An existing entry that is not a folder is left to the ownership check below, which names it.
  if (!contracts::makeFolders(folder, 0700) && errno != EEXIST) {
    m_logger->event("rules.cache_failed", {{"code", lastError()}});
    return;
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    m_logger->event("rules.cache_failed", {{"code", kCacheCode}});
    return;
  }
  if (const int error = replaceAtomically(m_file, catalog.envelope()); error != 0) {
    m_logger->event("rules.cache_failed", {{"code", error}});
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
