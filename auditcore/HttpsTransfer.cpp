#include "auditcore/HttpsTransfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "contracts/Product.h"

namespace zorvan::auditcore {

namespace {

using Rule = TransferError::Rule;

struct EasyFree {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct Transfer {
  CURL* curl = nullptr;
  std::string url;
  std::size_t maxBytes = 0;
  std::stop_token stop;
  bool checked = false;
  std::optional<Rule> failure;
  std::string body;
};

// The response checks that must pass before any body byte is kept.
std::optional<Rule> checkResponse(const Transfer& transfer) {
  char* effective = nullptr;
  if (curl_easy_getinfo(transfer.curl, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK ||
      effective == nullptr || transfer.url != effective) {
    return Rule::origin;
  }
  long status = 0;
  if (curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
      status != 200) {
    return Rule::status;
  }
  curl_off_t announced = -1;
  if (curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
          CURLE_OK &&
      announced > static_cast<curl_off_t>(transfer.maxBytes)) {
    return Rule::size;
  }
  return std::nullopt;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (!transfer.checked) {
    transfer.checked = true;
    transfer.failure = checkResponse(transfer);
  }
  if (!transfer.failure && bytes > transfer.maxBytes - transfer.body.size()) {
    transfer.failure = Rule::size;
  }
  if (transfer.failure) return CURL_WRITEFUNC_ERROR;
  transfer.body.append(data, bytes);
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

long wholeSeconds(std::chrono::milliseconds duration) {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(duration).count();
  return static_cast<long>(seconds < 1 ? 1 : seconds);
}

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

TransferResult httpsGet(const HttpsRequest& request, std::stop_token stop) {
  if (stop.stop_requested()) return base::failure(TransferError::cancellation());
  // Checked before anything is sent, so no request ever leaves for another host.
  if (!contracts::Product::isTrustedOrigin(request.address, request.origin)) {
    return base::failure(TransferError::refusal(Rule::origin));
  }

  initialiseCurl();
  const std::unique_ptr<CURL, EasyFree> curl(curl_easy_init());
  if (!curl) return base::failure(TransferError::network(CURLE_FAILED_INIT));

  Transfer transfer;
  transfer.curl = curl.get();
  transfer.url = request.address.text();
  transfer.maxBytes = request.maxBytes;
  transfer.stop = std::move(stop);

  CURL* const h = curl.get();
  bool configured = true;
  const auto set = [&configured](CURLcode code) { configured = configured && code == CURLE_OK; };
  set(curl_easy_setopt(h, CURLOPT_URL, transfer.url.c_str()));
  set(curl_easy_setopt(h, CURLOPT_HTTPGET, 1L));
  set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
  set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  // A redirect is never followed: the 3xx response itself fails the status check.
  set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 0L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
  set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
  if (request.caBundle) {
    set(curl_easy_setopt(h, CURLOPT_CAINFO, request.caBundle->c_str()));
    set(curl_easy_setopt(h, CURLOPT_CAPATH, nullptr));
  }
  // Nothing is read from or kept for later: no .netrc, no cookies (the cookie engine is never
  // switched on), no TLS session cache, no connection reuse.
  set(curl_easy_setopt(h, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED)));
  set(curl_easy_setopt(h, CURLOPT_SSL_SESSIONID_CACHE, 0L));
  set(curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L));
  set(curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L));
  set(curl_easy_setopt(h, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1"));
  set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(request.connectTimeout.count())));
  set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L));
  set(curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, wholeSeconds(request.idleTimeout)));
  set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count())));
  set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody));
  set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer));
  set(curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress));
  set(curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer));
  // Refuse to run with any safety setting missing rather than fetch without it.
  if (!configured) return base::failure(TransferError::network(CURLE_FAILED_INIT));

  const CURLcode result = curl_easy_perform(h);
  if (transfer.failure) return base::failure(TransferError::refusal(*transfer.failure));
  if (result == CURLE_ABORTED_BY_CALLBACK) return base::failure(TransferError::cancellation());
  if (result != CURLE_OK) return base::failure(TransferError::network(result));
  if (!transfer.checked) {
    if (const auto failure = checkResponse(transfer)) {
      return base::failure(TransferError::refusal(*failure));
    }
  }
  return std::move(transfer.body);
}

}  // namespace zorvan::auditcore
