// Writes a QR code picture for the camera of a flow: qr_image OUT.png TEXT
#include <fstream>
#include <iostream>

#include "engine/media/qr_decoder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: qr_image OUT.png TEXT\n";
        return 2;
    }
    auto png = engine::EncodeQrCode(argv[2], 480)->EncodeToPNG();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return out ? 0 : 1;
}
