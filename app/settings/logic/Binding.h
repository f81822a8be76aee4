#pragma once

// A two-way binding: how a control reads and writes a value it does not own (a preference, a
// manager's published value). Either function may be empty, which the holder treats as "nothing
// to read" or "nothing to write" as its own contract says. Main thread only, like the values
// behind it.

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace zorvan::settings {

template <typename T>
struct Binding {
  std::function<T()> get;
  std::function<void(const T&)> set;
};

// A binding of option positions over a binding of option values, for controls that show a list of
// options: get() is the position of the first option equal to the bound value, or -1 when none is;
// set() writes the option at a position, and nothing for a position outside the list.
template <typename T>
Binding<int> optionIndexBinding(Binding<T> selection, std::vector<T> options) {
  auto shared = std::make_shared<const std::vector<T>>(std::move(options));
  return {[selection, shared]() -> int {
            if (!selection.get) return -1;
            const T current = selection.get();
            const auto found = std::find(shared->begin(), shared->end(), current);
            return found == shared->end() ? -1 : static_cast<int>(found - shared->begin());
          },
          [selection, shared](const int& index) {
            if (index < 0 || static_cast<std::size_t>(index) >= shared->size()) return;
            if (selection.set) selection.set((*shared)[static_cast<std::size_t>(index)]);
          }};
}

}  // namespace zorvan::settings
