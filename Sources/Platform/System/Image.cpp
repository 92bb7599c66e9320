#include "Platform/System/Image.h"

#include "Platform/System/RecognitionLibraries.h"

namespace lumaro::sys {
namespace {

// An image exists only once the library that made it is loaded.
const RecognitionLibraries::Leptonica& library() {
    return *RecognitionLibraries::leptonica();
}

} // namespace

Image Image::adopt(Pix* pix) {
    return Image(pix);
}

int Image::width() const {
    return library().pixGetWidth(pix_.get());
}

int Image::height() const {
    return library().pixGetHeight(pix_.get());
}

int Image::depth() const {
    return library().pixGetDepth(pix_.get());
}

void Image::Destroy::operator()(Pix* pix) const {
    library().pixDestroy(&pix);
}

} // namespace lumaro::sys
