/*
 * Writes the frames of the panels as lines of plain text, with numbers in one form whatever the
 * locale.
 */
#include "LumaroUI/Screen/FramesText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace lumaro {
namespace {

std::string number(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) value = 0; // no "-0.0"
    // Fixed notation writes every digit out. The largest double has 309 digits before the point,
    // and the tiniest ones need a little over 320 characters, so 400 leaves room for each finite
    // value.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    // The shortest form of a whole number has no point: 300 comes out as "300" and becomes
    // "300.0", while 121.5 stays as it is.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string_view flag(bool value) {
    return value ? "true" : "false";
}

} // namespace

std::string rectText(ScreenRect rect) {
    return "(" + number(rect.x) + ", " + number(rect.y) + ", " + number(rect.width) + ", " +
           number(rect.height) + ")";
}

std::string framesText(const PanelFrames& frames) {
    std::string text;
    text.append("tags ")
        .append(rectText(frames.tags))
        .append(" visible=")
        .append(flag(frames.tagsVisible))
        .append("\n");
    text.append("tab ")
        .append(rectText(frames.tab))
        .append(" visible=")
        .append(flag(frames.tabVisible))
        .append("\n");
    if (frames.open) {
        text.append("board ")
            .append(rectText(frames.open->board))
            .append(" key=")
            .append(flag(frames.open->boardKey));
        text.append("\n");
        text.append("screen ").append(rectText(frames.open->screen.frame)).append(" visible ");
        text.append(rectText(frames.open->screen.visible)).append("\n");
    }
    return text;
}

} // namespace lumaro
