// A small HTTPS server on 127.0.0.1 for the download tests: one connection at a time, answers
// each path with the raw HTTP response it was given (or stalls), 404 for other paths.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "auditcore/tests/TestCertificates.h"

namespace zorvan::auditcore::testing {

struct CannedResponse {
  std::string raw;     // status line, headers, blank line and body, sent as they are
  bool stall = false;  // read the request, then send nothing until the client or the test quits
};

// "HTTP/1.1 <status>" with an optional Content-Length, "Connection: close" and `body`.
inline std::string httpResponse(int status, const std::string& body, bool announceLength = true,
                                const std::string& extraHeaders = {}) {
  std::string raw = "HTTP/1.1 " + std::to_string(status) + " Test\r\n";
  raw += "Content-Type: application/json\r\n";
  if (announceLength) raw += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  raw += extraHeaders;
  raw += "Connection: close\r\n\r\n";
  return raw + body;
}

class TlsTestServer {
 public:
  TlsTestServer(EVP_PKEY* key, X509* certificate) {
    // A client that hangs up mid-body must not end the test program.
    signal(SIGPIPE, SIG_IGN);
    m_ctx = SSL_CTX_new(TLS_server_method());
    require(m_ctx != nullptr && SSL_CTX_use_certificate(m_ctx, certificate) == 1 &&
                SSL_CTX_use_PrivateKey(m_ctx, key) == 1,
            "server context");
    require(pipe(m_wake) == 0, "pipe");
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    require(m_listen >= 0 &&
                bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(m_listen, 8) == 0 &&
                getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0,
            "listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
  }

  ~TlsTestServer() {
    const char byte = 1;
    (void)!write(m_wake[1], &byte, 1);  // stays readable: every wait below sees it
    m_thread.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
    SSL_CTX_free(m_ctx);
  }

  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  std::uint16_t port() const { return m_port; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(m_port); }
  int requests() const { return m_requests.load(); }
  std::string lastRequestLine() const {
    std::lock_guard lock(m_mutex);
    return m_lastRequestLine;
  }

  void respond(const std::string& path, CannedResponse response) {
    std::lock_guard lock(m_mutex);
    m_responses[path] = std::move(response);
  }

 private:
  // Waits until `fd` is readable; false when the test is quitting.
  bool waitFor(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
    while (poll(fds, 2, -1) < 0) {
    }
    return (fds[1].revents & POLLIN) == 0;
  }

  void serve() {
    while (waitFor(m_listen)) {
      const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      timeval limit{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      SSL* ssl = SSL_new(m_ctx);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1) answer(ssl, fd);
      SSL_free(ssl);
      close(fd);
      ERR_clear_error();
    }
  }

  void answer(SSL* ssl, int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    const std::size_t start = line.find(' ') + 1;
    const std::string path = line.substr(start, line.find(' ', start) - start);
    CannedResponse response{httpResponse(404, "{}"), false};
    {
      std::lock_guard lock(m_mutex);
      m_lastRequestLine = line;
      if (const auto it = m_responses.find(path); it != m_responses.end()) response = it->second;
    }
    ++m_requests;
    if (response.stall) {
      // Until the client hangs up (its read side shows end of file) or the test quits.
      while (waitFor(fd)) {
        if (SSL_read(ssl, buffer, sizeof buffer) <= 0) return;
      }
      return;
    }
    std::size_t sent = 0;
    while (sent < response.raw.size()) {
      const int n =
          SSL_write(ssl, response.raw.data() + sent,
                    static_cast<int>(std::min<std::size_t>(response.raw.size() - sent, 16384)));
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
    SSL_shutdown(ssl);
  }

  SSL_CTX* m_ctx = nullptr;
  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  std::uint16_t m_port = 0;
  std::thread m_thread;
  std::atomic<int> m_requests{0};
  mutable std::mutex m_mutex;
  std::map<std::string, CannedResponse> m_responses;
  std::string m_lastRequestLine;
};

}  // namespace zorvan::auditcore::testing
