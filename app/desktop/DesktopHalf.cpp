#include "app/desktop/DesktopHalf.h"

#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/Files.h"

#if defined(__ELF__)
#include <link.h>
#endif

namespace zorvan::desktop {

namespace {

int cannotLoad(int errors, const std::string& reason) {
  base::writeAll(errors, "Zorvan: cannot load the menu-bar application: " + reason +
                             "; the headless mode \"Zorvan --diagnostics\" still works\n");
  return kExitNoDesktopHalf;
}

// The loader's own words name the file and the cause; it has none for a symbol whose value is 0.
std::string loaderError(const std::filesystem::path& half) {
  const char* error = ::dlerror();
  if (error != nullptr) return error;
  return half.string() + ": no " + kDesktopEntryName;
}

template <typename T>
bool readAt(int fd, off_t offset, T& value) {
  return ::pread(fd, &value, sizeof value, offset) == static_cast<ssize_t>(sizeof value);
}

// The loader maps a library's segments as its headers describe them, and one that ends past the
// end of the file (a copy cut short) then faults it with SIGBUS instead of failing. Anything
// else it reports itself, so only that is looked for here.
std::optional<std::string> cutShort(const std::filesystem::path& half) {
#if defined(__ELF__)
  auto file = base::openRegularFile(half, base::LinkRule::follow);
  if (!file) return std::nullopt;
  const int fd = file->fd.get();
  const auto size = static_cast<std::uint64_t>(file->facts.st_size);
  ElfW(Ehdr) header{};
  if (!readAt(fd, 0, header) || std::string_view(reinterpret_cast<const char*>(header.e_ident),
                                                 SELFMAG) != std::string_view(ELFMAG, SELFMAG)) {
    return std::nullopt;
  }
  const std::string reason = half.string() + ": the file is cut short";
  if (header.e_phentsize != sizeof(ElfW(Phdr)) ||
      header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)) > size) {
    return reason;
  }
  for (std::uint64_t i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment{};
    if (!readAt(fd, static_cast<off_t>(header.e_phoff + i * sizeof segment), segment)) {
      return reason;
    }
    if (segment.p_type == PT_LOAD && (segment.p_offset > size || segment.p_filesz > size ||
                                      segment.p_offset + segment.p_filesz > size)) {
      return reason;
    }
  }
#else
  (void)half;
#endif
  return std::nullopt;
}

}  // namespace

std::filesystem::path desktopHalfPath(const std::filesystem::path& executable) {
  return (executable.parent_path() / ".." / "Frameworks" / kDesktopHalfFile).lexically_normal();
}

int runDesktopHalf(const std::optional<std::filesystem::path>& half, int argc, char** argv,
                   int errors) {
  if (!half) return cannotLoad(errors, "the running executable's path cannot be read");
  if (auto reason = cutShort(*half)) return cannotLoad(errors, *reason);
  // Bound at once, so that a library missing under the half fails here with its name rather
  // than as a crash at the first call into it; local, so that nothing in it binds to the
  // executable's own copies of the libraries both contain.
  void* library = ::dlopen(half->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return cannotLoad(errors, loaderError(*half));
  void* symbol = ::dlsym(library, kDesktopEntryName);
  if (symbol == nullptr) return cannotLoad(errors, loaderError(*half));
  return reinterpret_cast<DesktopEntry>(symbol)(argc, argv);
}

}  // namespace zorvan::desktop
