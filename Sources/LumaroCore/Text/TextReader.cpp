#include "LumaroCore/Text/TextReader.h"

#include "LumaroCore/Common/Text.h"
#include "Platform/System/ImageSource.h"
#include "Platform/System/TextRecognition.h"

#include <algorithm>
#include <thread>

namespace lumaro {
namespace {

int thumbnailThreads() {
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace

TextReader::TextReader()
    : recognitions_("lumaro.textreader", 2, OperationQueue::Priority::utility),
      thumbnails_("lumaro.thumbnail", thumbnailThreads(), OperationQueue::Priority::normal) {}

TextReader::~TextReader() {
    // Waiting reads go first, or a worker freed by the cancelling would start the next one.
    thumbnails_.stop();
    recognitions_.stop();
    stopping_->store(true);
}

std::optional<sys::Image> TextReader::thumbnail(const std::string& path) {
    auto source = sys::ImageSource::open(path);
    if (!source) return std::nullopt;
    const std::int64_t width = source->width(), height = source->height();
    if (width < minimumSide || height < minimumSide) return std::nullopt;
    if (width * height > maximumPixels) return std::nullopt;
    return source->thumbnail(maximumThumbnailSide);
}

std::optional<std::string> TextReader::recognize(const sys::Image& image, const Recognizer& recognizer,
                                                 const Cancelled& cancelled) {
    const auto lines =
        recognizer ? recognizer(image, cancelled) : sys::TextRecognition::lines(image, cancelled);
    if (!lines) return std::nullopt;
    std::string joined;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (i > 0) joined += '\n';
        joined += (*lines)[i];
    }
    std::string text(Text::trimmedWhitespaceAndNewlines(joined));
    if (text.empty()) return std::nullopt;
    return Text::graphemePrefix(text, maximumCharacters);
}

TextReader::Reading TextReader::read(std::string path, Completion done, Recognizer recognizer) {
    Reading reading;
    const Cancelled cancelled = [reader = stopping_, read = reading.flag_] {
        return read->load() || reader->load();
    };
    // The operations hold the reader's flag, never the reader: the pools are the reader's own and are
    // emptied before it goes.
    thumbnails_.add([this, path = std::move(path), done = std::move(done), recognizer = std::move(recognizer),
                     cancelled]() mutable {
        std::optional<sys::Image> image;
        if (!cancelled()) {
            try {
                image = thumbnail(path);
            } catch (...) {
            }
        }
        if (!image || cancelled()) {
            done(std::nullopt);
            return;
        }
        // A std::function must be copyable, and an image is not: share it with the operation.
        auto shared = std::make_shared<sys::Image>(std::move(*image));
        recognitions_.add([shared, done = std::move(done), recognizer = std::move(recognizer), cancelled] {
            std::optional<std::string> text;
            try {
                if (!cancelled()) text = recognize(*shared, recognizer, cancelled);
            } catch (...) {
            }
            done(cancelled() ? std::nullopt : std::move(text));
        });
    });
    return reading;
}

} // namespace lumaro
