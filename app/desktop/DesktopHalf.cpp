#include "app/desktop/DesktopHalf.h"

#include <dlfcn.h>

#include <string>

#include "base/Files.h"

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

}  // namespace

std::filesystem::path desktopHalfPath(const std::filesystem::path& executable) {
  return (executable.parent_path() / ".." / "Frameworks" / kDesktopHalfFile).lexically_normal();
}

int runDesktopHalf(const std::optional<std::filesystem::path>& half, int argc, char** argv,
                   int errors) {
  if (!half) return cannotLoad(errors, "the running executable's path cannot be read");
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
