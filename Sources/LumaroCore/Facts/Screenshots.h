#pragma once

#include <array>
#include <string_view>

namespace lumaro::Screenshots {

// Names that screenshot tools give their files, in the languages we know, each with its trailing space.
inline constexpr std::array<std::string_view, 9> prefixes{
    "Screenshot ",
    "Screen Shot ",
    "Screen Recording ",
    "Bildschirmfoto ",
    "Capture d\u2019\u00e9cran ",
    "Capture d'\u00e9cran ",
    "Captura de pantalla ",
    "Schermafbeelding ",
    "\u0421\u043d\u0438\u043c\u043e\u043a \u044d\u043a\u0440\u0430\u043d\u0430 ",
};

// The name begins with one of the prefixes (case-sensitive, by canonical equivalence).
[[nodiscard]] bool looksLikeScreenshotName(std::string_view name);

} // namespace lumaro::Screenshots
