// The runner's argument parser on any argument list: no crash, and the same
// answer each time, options or an error that says something.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_input.hpp"
#include "options.hpp"

namespace {

using tavimor::sim_runner::ArgumentError;
using tavimor::sim_runner::RunOptions;

bool same_answer(const std::variant<RunOptions, ArgumentError>& a,
                 const std::variant<RunOptions, ArgumentError>& b) {
  if (a.index() != b.index()) return false;
  if (const auto* options = std::get_if<RunOptions>(&a)) return *options == std::get<RunOptions>(b);
  return std::get<ArgumentError>(a).message == std::get<ArgumentError>(b).message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments are separated by NUL bytes, as in a process's argument block;
  // no bytes at all are no arguments.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; !text.empty() && start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  const auto parsed = tavimor::sim_runner::parse_arguments(args);
  if (const auto* error = std::get_if<ArgumentError>(&parsed)) {
    tavimor::fuzz::require(!error->message.empty(), "an error says what is wrong");
  }
  tavimor::fuzz::require(same_answer(parsed, tavimor::sim_runner::parse_arguments(args)),
                         "parsing is repeatable");
  return 0;
}
