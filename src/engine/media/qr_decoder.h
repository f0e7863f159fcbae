#pragma once
// QR codes: reading one from a 32-bit ARGB picture, and drawing one (for tools and tests).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "engine/media/image.h"

namespace engine {

// Raised when the decoder itself fails (a picture that does not fit its size, a library error);
// "no code in the picture" is not an error.
class QrDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct QrResult {
    std::string text;  // UTF-8
};

class QrCodeReader {
public:
    // Looks for a QR code in `argb` (0xAARRGGBB values, width * height of them, rows top to
    // bottom). None when the picture holds no readable code; throws QrDecodeError on failure.
    std::optional<QrResult> Decode(std::span<const std::uint32_t> argb, int width, int height) const;
};

// `text` as a black-on-white QR code picture of about `size` x `size` pixels with a quiet zone.
// Throws QrDecodeError when the text cannot be encoded.
std::shared_ptr<Texture2D> EncodeQrCode(const std::string& text, int size);

}  // namespace engine
