#pragma once

#include <memory>

// Leptonica's image type; only the system layer and tests look inside it.
struct Pix;

namespace lumaro::sys {

// One decoded image in memory, owned.
class Image final {
public:
    // Takes ownership of `pix`, which must not be null.
    [[nodiscard]] static Image adopt(Pix* pix);

    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    // Bits per pixel: 1, 8 or 32 for the images this layer makes.
    [[nodiscard]] int depth() const;

    // The image itself, still owned by this object.
    [[nodiscard]] Pix* pix() const { return pix_.get(); }

private:
    struct Destroy {
        void operator()(Pix* pix) const;
    };
    explicit Image(Pix* pix) : pix_(pix) {}
    std::unique_ptr<Pix, Destroy> pix_;
};

} // namespace lumaro::sys
