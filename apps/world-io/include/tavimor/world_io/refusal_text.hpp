#pragma once
// How a refusal shows the text it refuses: a refusal is one line, and the text
// may be anything a hostile file or command line holds.

#include <string>
#include <string_view>

namespace tavimor::world_io {

// The text in single quotes: its start only when it is long (a value can be
// megabytes), cut before a UTF-8 continuation byte so the line stays valid
// text, and each control character (a newline among them) shown as '?'.
[[nodiscard]] std::string quoted(std::string_view text);

}  // namespace tavimor::world_io
