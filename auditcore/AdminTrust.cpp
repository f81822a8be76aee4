#include "auditcore/AdminTrust.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include "base/Files.h"
#include "base/OpenSsl.h"
#include "base/Sha256.h"

namespace zorvan::auditcore {

namespace {

constexpr const char* kAdditions = "usr/local/share/ca-certificates";

// The entries of an OpenSSL trusted certificate: its rejected purposes deny, its trusted ones
// grant; only anyExtendedKeyUsage grants without a constraint.
std::vector<TrustSettingsEntry> auxEntries(X509* certificate) {
  std::vector<TrustSettingsEntry> entries;
  if (const auto* trusted = X509_get0_trust_objects(certificate)) {
    for (int i = 0; i < sk_ASN1_OBJECT_num(trusted); ++i) {
      const bool anyPurpose =
          OBJ_obj2nid(sk_ASN1_OBJECT_value(trusted, i)) == NID_anyExtendedKeyUsage;
      entries.push_back({TrustSettingsEntry::kTrustRoot, !anyPurpose});
    }
  }
  if (const auto* rejected = X509_get0_reject_objects(certificate)) {
    for (int i = 0; i < sk_ASN1_OBJECT_num(rejected); ++i) {
      entries.push_back({TrustSettingsEntry::kDeny, true});
    }
  }
  return entries;
}

CertificateTrustSettings decodeBlock(const std::string& name, const unsigned char* data,
                                     long length) {
  CertificateTrustSettings unreadable;
  // The certificate alone first: its DER bytes are what the digest covers, without the trust
  // purposes that follow it in a trusted certificate.
  const unsigned char* cursor = data;
  const base::openssl::Certificate plain(d2i_X509(nullptr, &cursor, length));
  if (!plain) return unreadable;
  std::string der(reinterpret_cast<const char*>(data), static_cast<std::size_t>(cursor - data));
  if (name == PEM_STRING_X509) return {std::move(der), std::vector<TrustSettingsEntry>{}};

  cursor = data;
  const base::openssl::Certificate withAux(d2i_X509_AUX(nullptr, &cursor, length));
  if (!withAux) return unreadable;
  return {std::move(der), auxEntries(withAux.get())};
}

struct Walk {
  std::int32_t status = 0;
  std::size_t files = 0;
  std::vector<CertificateTrustSettings> certificates;
};

std::int32_t lastError() { return errno != 0 ? errno : EIO; }

void readFile(const std::filesystem::path& file, Walk& walk) {
  // The additions may be links into another folder, as the system's own store is.
  const auto text =
      base::readRegularFile(file, SystemTrustStoreSource::kMaxFileBytes, base::LinkRule::follow);
  if (!text) {
    walk.status = text.error().value();
    return;
  }
  auto certificates = SystemTrustStoreSource::parsePem(*text);
  std::move(certificates.begin(), certificates.end(), std::back_inserter(walk.certificates));
}

void walkFolder(const std::filesystem::path& folder, int depth, Walk& walk) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    walk.status = lastError();
    return;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int listError = errno;
  ::closedir(dir);
  if (listError != 0) {
    walk.status = listError;
    return;
  }
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    const std::filesystem::path path = folder / name;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
      if (errno == ENOENT || errno == ELOOP) continue;  // a dangling or looping link adds nothing
      walk.status = lastError();
      return;
    }
    if (S_ISDIR(info.st_mode)) {
      if (depth < SystemTrustStoreSource::kMaxDepth) walkFolder(path, depth + 1, walk);
    } else if (S_ISREG(info.st_mode) && name.size() > 4 &&
               name.compare(name.size() - 4, 4, ".crt") == 0) {
      if (++walk.files > SystemTrustStoreSource::kMaxFiles) {
        walk.status = EFBIG;
        return;
      }
      readFile(path, walk);
    }
    if (walk.status != 0) return;
  }
}

}  // namespace

std::vector<CertificateTrustSettings> SystemTrustStoreSource::parsePem(std::string_view text) {
  std::vector<CertificateTrustSettings> certificates;
  const base::openssl::Bio bio(
      BIO_new_mem_buf(text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 1u << 30))));
  if (!bio) return {CertificateTrustSettings{}};
  ERR_clear_error();
  for (;;) {
    char* rawName = nullptr;
    char* rawHeader = nullptr;
    unsigned char* rawData = nullptr;
    long length = 0;
    const int read = PEM_read_bio(bio.get(), &rawName, &rawHeader, &rawData, &length);
    const base::openssl::Memory<char> name(rawName);
    const base::openssl::Memory<char> header(rawHeader);
    const base::openssl::Memory<unsigned char> data(rawData);
    if (read != 1) {
      const unsigned long error = ERR_peek_last_error();
      ERR_clear_error();
      // Running out of blocks is the normal end; anything else is a block cut short or garbled.
      if (ERR_GET_LIB(error) != ERR_LIB_PEM || ERR_GET_REASON(error) != PEM_R_NO_START_LINE) {
        certificates.push_back(CertificateTrustSettings{});
      }
      break;
    }
    const std::string label = name.get();
    if (label != PEM_STRING_X509 && label != PEM_STRING_X509_TRUSTED) continue;
    certificates.push_back(decodeBlock(label, data.get(), length));
  }
  ERR_clear_error();
  return certificates;
}

AdminTrustRead SystemTrustStoreSource::read() const {
  const std::filesystem::path folder =
      m_root.empty() ? std::filesystem::path("/") / kAdditions : m_root / kAdditions;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {kItemNotFound, std::nullopt};
    return {lastError(), std::nullopt};
  }
  if (!S_ISDIR(info.st_mode)) return {kItemNotFound, std::nullopt};
  Walk walk;
  walkFolder(folder, 0, walk);
  if (walk.status != 0) return {walk.status, std::nullopt};
  return {0, std::move(walk.certificates)};
}

std::string trustValue(const std::vector<TrustSettingsEntry>& entries) {
  if (entries.empty()) return "trusted";
  std::string value = "limited";
  for (const TrustSettingsEntry& entry : entries) {
    if (entry.result) {
      if (*entry.result == TrustSettingsEntry::kDeny) return "deny";
      if (*entry.result != TrustSettingsEntry::kTrustRoot &&
          *entry.result != TrustSettingsEntry::kTrustAsRoot) {
        continue;
      }
    }
    if (!entry.constrained) value = "trusted";
  }
  return value;
}

std::optional<AdminTrustMap> adminTrustSettings(const AdminTrustSource& source,
                                                contracts::AppLogger& logger) {
  const AdminTrustRead read = source.read();
  if (read.status == AdminTrustSource::kItemNotFound ||
      read.status == AdminTrustSource::kNoTrustSettings) {
    return AdminTrustMap{};
  }
  if (read.status != 0 || !read.certificates) {
    logger.event("trust.read_failed", {{"osstatus", read.status}});
    return std::nullopt;
  }
  AdminTrustMap map;
  for (const CertificateTrustSettings& certificate : *read.certificates) {
    if (!certificate.entries) return std::nullopt;
    map[base::sha256Hex(certificate.der)] = trustValue(*certificate.entries);
  }
  return map;
}

}  // namespace zorvan::auditcore
