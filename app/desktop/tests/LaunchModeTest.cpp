/*
 * These tests cover the launch decisions. chooseLaunchMode picks headless diagnostics only for the
 * one exact switch; it takes either the bare arguments or argc and argv with the program path
 * first. hasDisplay asks an environment lookup for display variables, and the no-display message
 * must be a single line that names the switch.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/desktop/LaunchMode.h"

namespace zorvan::desktop {
namespace {

// Both overloads must agree on every case. A repeated, extra, differently cased or differently
// dashed switch, or a switch with "=", all give the application.
TEST(LaunchMode, OnlyTheSingleExactSwitchIsHeadless) {
  const struct {
    std::vector<std::string_view> arguments;
    LaunchMode expected;
  } cases[] = {
      {{}, LaunchMode::application},
      {{"--diagnostics"}, LaunchMode::diagnostics},
      {{"--diagnostics", "x"}, LaunchMode::application},
      {{"x", "--diagnostics"}, LaunchMode::application},
      {{"--Diagnostics"}, LaunchMode::application},
      {{"--diagnostics="}, LaunchMode::application},
      {{"-diagnostics"}, LaunchMode::application},
      {{"--diagnostics", "--diagnostics"}, LaunchMode::application},
      {{""}, LaunchMode::application},
  };
  for (const auto& c : cases) {
    // argv[0] is the program path, which the argc/argv overload skips. The views come from string
    // literals, so data() is null-terminated.
    std::vector<const char*> argv = {"/opt/Zorvan.app/Contents/MacOS/Zorvan"};
    std::string shown;
    for (std::string_view argument : c.arguments) {
      argv.push_back(argument.data());
      shown += "[" + std::string(argument) + "]";
    }
    EXPECT_EQ(chooseLaunchMode(c.arguments), c.expected) << shown;
    EXPECT_EQ(chooseLaunchMode(static_cast<int>(argv.size()), argv.data()), c.expected) << shown;
  }
}

TEST(LaunchMode, NoProgramPathIsTheApplication) {
  // argc 0 with a null argv is read as no arguments at all: the application.
  EXPECT_EQ(chooseLaunchMode(0, nullptr), LaunchMode::application);
}

TEST(LaunchMode, AnyNonEmptyDisplayVariableCountsAsADisplay) {
  const struct {
    std::map<std::string, std::string> environment;
    bool expected;
  } cases[] = {
      {{}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
      {{{"DISPLAY", ":0"}}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {{{"XDG_SESSION_TYPE", "x11"}}, false},
  };
  for (const auto& c : cases) {
    // hasDisplay gets a lookup in place of the real environment. An absent name returns nullptr,
    // and an empty value counts as no display.
    const bool found = hasDisplay([&](const char* name) -> const char* {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(found, c.expected) << c.environment.size() << " variables";
  }
}

TEST(LaunchMode, TheNoDisplayMessageIsOneLineNamingTheHeadlessMode) {
  EXPECT_NE(kNoDisplayMessage.find("--diagnostics"), std::string_view::npos);
  // The only newline is the last character, so the message is exactly one line.
  EXPECT_EQ(kNoDisplayMessage.find('\n'), kNoDisplayMessage.size() - 1);
}

}  // namespace
}  // namespace zorvan::desktop
