/*
 * Reads a QR code from ARGB pixels and draws one into a texture, both through ZXing. Exceptions
 * from the library's read and encode calls come out as QrDecodeError, while a picture without a
 * valid code gives an empty optional.
 */
#include "engine/media/qr_decoder.h"

#include <bit>

// Must stand before the ZXing headers: it makes text() return a UTF-8 std::string.
#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

namespace engine {

std::optional<QrResult> QrCodeReader::Decode(std::span<const std::uint32_t> argb, int width,
                                             int height) const {
    // Widened before multiplying, since 65536 x 65536 would overflow int. A longer span passes,
    // and its extra pixels are ignored.
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        throw QrDecodeError("picture of " + std::to_string(argb.size()) + " pixels does not fit " +
                            std::to_string(width) + " x " + std::to_string(height));
    // 0xAARRGGBB in memory: B, G, R, A on little-endian machines, A, R, G, B on big-endian ones.
    constexpr ZXing::ImageFormat format =
        std::endian::native == std::endian::little ? ZXing::ImageFormat::BGRX : ZXing::ImageFormat::XRGB;
    // The view copies nothing and gets no row stride, so rows must be packed without padding.
    ZXing::ImageView view(reinterpret_cast<const std::uint8_t*>(argb.data()), width, height, format);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    ZXing::Result result;
    try {
        result = ZXing::ReadBarcode(view, hints);
    } catch (const std::exception& e) {
        throw QrDecodeError(e.what());
    }
    if (!result.isValid()) return std::nullopt;
    return QrResult{result.text()};
}

std::shared_ptr<Texture2D> EncodeQrCode(const std::string& text, int size) {
    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setMargin(4)
                     .setEncoding(ZXing::CharacterSet::UTF8)
                     .encode(text, size, size);
    } catch (const std::exception& e) {
        throw QrDecodeError(std::string("cannot encode the QR code: ") + e.what());
    }
    // Sized from the matrix, not from `size`; starting white leaves just the dark modules to
    // write.
    auto texture = Texture2D::Create(matrix.width(), matrix.height(), {255, 255, 255, 255});
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            if (matrix.get(x, y)) texture->SetPixel(x, y, {0, 0, 0, 255});
    return texture;
}

}  // namespace engine
