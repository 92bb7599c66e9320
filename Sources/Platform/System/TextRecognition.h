#pragma once

#include "Platform/System/Image.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Text recognition on this computer: Tesseract's LSTM engine with its English data. The library is
// loaded by the first reading, not at start. Each thread that asks keeps its own engine, loaded on
// first use, so several threads can read at once.
namespace lumaro::sys::TextRecognition {

// Asked now and then during a recognition; true stops it.
using Cancelled = std::function<bool()>;

// The lines of text found on the image, in reading order, each without its line break; empty when
// the image shows no text. Nothing when the library or the engine cannot be loaded, the engine fails
// on the image, or `cancelled` said so.
[[nodiscard]] std::optional<std::vector<std::string>> lines(const Image& image,
                                                            const Cancelled& cancelled = {});

} // namespace lumaro::sys::TextRecognition
