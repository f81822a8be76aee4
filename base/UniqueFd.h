// An owned file descriptor that closes itself.
#pragma once

namespace zorvan::base {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : m_fd(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  explicit operator bool() const { return valid(); }
  int release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
  }
  // Closes the descriptor held now (if any) and takes `fd` instead.
  void reset(int fd = -1);
  // Closes now and returns close()'s own result: for a written file it can carry the write's
  // error. Afterwards nothing is held.
  int close();

 private:
  int m_fd = -1;
};

}  // namespace zorvan::base
