// A stand-in for the desktop half: its entry returns 42 exactly when it was handed the program's
// arguments unchanged ("Zorvan --from-test" and the terminating null), else 3.
#include <string_view>

extern "C" __attribute__((visibility("default"))) int zorvan_desktop_main(int argc, char** argv) {
  const bool unchanged = argc == 2 && std::string_view(argv[0]) == "Zorvan" &&
                         std::string_view(argv[1]) == "--from-test" && argv[2] == nullptr;
  return unchanged ? 42 : 3;
}
