#pragma once

#include "LumaroCore/Text/OperationQueue.h"
#include "Platform/System/Image.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Reads the text shown in a screenshot, on this computer, so that the history of moves can be
// searched by it. Works on a reduced copy of the image, at most two images at a time.
namespace lumaro::TextReader {

inline constexpr int minimumSide = 3;
inline constexpr std::int64_t maximumPixels = 40'000'000;
inline constexpr int maximumThumbnailSide = 4096;
inline constexpr std::size_t maximumCharacters = 4000;

// What a recogniser finds on an image: its lines in reading order, or nothing when it failed.
using Recognizer = std::function<std::optional<std::vector<std::string>>(const sys::Image&)>;
using Completion = std::function<void(std::optional<std::string>)>;

// "lumaro.textreader": made on first use and kept for the whole run; two recognitions at once at
// utility priority, however many callers ask.
[[nodiscard]] OperationQueue& queue();

// Reads the image at `path` off the caller's thread and hands the text to `done`, exactly once, on a
// background thread: nothing when the file cannot be read, is too small or too large, or shows no
// text. The thumbnail is made first; only a readable image takes a place on `queue()`. An empty
// `recognizer` means the system's text recognition. `done` must not throw; reads still waiting when
// the process exits are dropped without an answer.
void read(std::string path, Completion done, Recognizer recognizer = {});

// The image at `path` reduced for reading: nothing when it cannot be read, when a side is below
// `minimumSide` or the area above `maximumPixels` (both known before any pixel is decoded);
// otherwise upright, with its longer side at most `maximumThumbnailSide`.
[[nodiscard]] std::optional<sys::Image> thumbnail(const std::string& path);

// The text on `image`, on the calling thread: the recognised lines joined with line feeds, trimmed of
// white space and line breaks at both ends, cut to `maximumCharacters` user-perceived characters.
// Nothing when recognition fails or finds no text.
[[nodiscard]] std::optional<std::string> recognize(const sys::Image& image,
                                                   const Recognizer& recognizer = {});

} // namespace lumaro::TextReader
