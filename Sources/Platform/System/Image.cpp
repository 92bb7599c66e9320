#include "Platform/System/Image.h"

#include <leptonica/allheaders.h>

namespace lumaro::sys {

Image Image::adopt(Pix* pix) {
    return Image(pix);
}

int Image::width() const {
    return pixGetWidth(pix_.get());
}

int Image::height() const {
    return pixGetHeight(pix_.get());
}

int Image::depth() const {
    return pixGetDepth(pix_.get());
}

void Image::Destroy::operator()(Pix* pix) const {
    pixDestroy(&pix);
}

} // namespace lumaro::sys
