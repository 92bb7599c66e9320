#include "LumaroCore/Text/TextReader.h"

#include "LumaroCore/Common/Text.h"
#include "Platform/System/ImageSource.h"
#include "Platform/System/TextRecognition.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace lumaro::TextReader {
namespace {

// Images are decoded here, before they queue for recognition, so a file that cannot be read never
// takes a place on `queue()`. Made after `queue()`, so it is torn down first and never hands work to
// a queue that is gone.
OperationQueue& thumbnailQueue() {
    static OperationQueue pool = [] {
        (void)queue();
        const int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        return OperationQueue("lumaro.thumbnail", threads, OperationQueue::Priority::normal);
    }();
    return pool;
}

} // namespace

OperationQueue& queue() {
    static OperationQueue textReader = [] {
        // Its threads' engines go when the queue does, at exit: what they share must outlive it.
        sys::TextRecognition::prepare();
        return OperationQueue("lumaro.textreader", 2, OperationQueue::Priority::utility);
    }();
    return textReader;
}

std::optional<sys::Image> thumbnail(const std::string& path) {
    auto source = sys::ImageSource::open(path);
    if (!source) return std::nullopt;
    const std::int64_t width = source->width(), height = source->height();
    if (width < minimumSide || height < minimumSide) return std::nullopt;
    if (width * height > maximumPixels) return std::nullopt;
    return source->thumbnail(maximumThumbnailSide);
}

std::optional<std::string> recognize(const sys::Image& image, const Recognizer& recognizer) {
    const auto lines = recognizer ? recognizer(image) : sys::TextRecognition::lines(image);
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

void read(std::string path, Completion done, Recognizer recognizer) {
    thumbnailQueue().add(
        [path = std::move(path), done = std::move(done), recognizer = std::move(recognizer)]() mutable {
            std::optional<sys::Image> image;
            try {
                image = thumbnail(path);
            } catch (...) {
            }
            if (!image) {
                done(std::nullopt);
                return;
            }
            // A std::function must be copyable, and an image is not: share it with the operation.
            auto shared = std::make_shared<sys::Image>(std::move(*image));
            queue().add([shared, done = std::move(done), recognizer = std::move(recognizer)] {
                std::optional<std::string> text;
                try {
                    text = recognize(*shared, recognizer);
                } catch (...) {
                }
                done(std::move(text));
            });
        });
}

} // namespace lumaro::TextReader
