#include "tavimor/world_io/refusal_text.hpp"

#include <cstddef>

namespace tavimor::world_io {

std::string quoted(std::string_view text) {
  constexpr std::size_t SHOWN = 40;
  std::size_t cut = text.size();
  if (cut > SHOWN) {
    cut = SHOWN;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) --cut;
  }
  std::string out(1, '\'');
  for (const char c : text.substr(0, cut)) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte < 0x20U || byte == 0x7FU ? '?' : c;
  }
  if (cut < text.size()) out += "...";
  out += '\'';
  return out;
}

}  // namespace tavimor::world_io
