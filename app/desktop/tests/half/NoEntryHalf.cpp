// A library in the desktop half's place without its entry.
extern "C" __attribute__((visibility("default"))) int zorvan_desktop_other(int argc, char**) {
  return argc;
}
