// libFuzzer target: reading save files (container and keyed document) from disk bytes.
#include <cstddef>
#include <cstdint>

#include "engine/storage/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::SaveFileSettings settings;
    settings.encryptionKey = "fuzz-key";
    const std::span<const std::uint8_t> bytes(data, size);
    if (auto payload = engine::SaveFile::OpenContainer(bytes, settings)) {
        if (auto values = engine::SaveFile::DecodeDocument(*payload)) {
            // What was read must write back to the same document.
            const auto again = engine::SaveFile::DecodeDocument(engine::SaveFile::EncodeDocument(*values));
            if (!again || *again != *values) __builtin_trap();
        }
    }
    // The bytes as a bare document, without the container.
    if (auto values = engine::SaveFile::DecodeDocument(bytes)) {
        if (engine::SaveFile::EncodeDocument(*values).size() != size) __builtin_trap();
    }
    return 0;
}
