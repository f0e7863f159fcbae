// Feeds arbitrary bytes to the readers of the game-state and card-action answers. Whatever is
// accepted must write back to JSON that reads again to the same records. The shape checks that
// run on answers after them must take any text too, and leave it as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/answer_shape.h"
#include "server/backend_records.h"

namespace {

template <class T>
void RoundTrip(std::string_view text) {
    auto first = engine::json::Read<T>(text);
    if (!first) {
        if (first.error().message.empty()) std::abort();  // every failure says why
        return;
    }
    std::string written = engine::json::Write(first.value());
    auto second = engine::json::Read<T>(written);
    if (!second) std::abort();
    if (engine::json::Write(second.value()) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RoundTrip<kelvara::server::GameStateAnswer>(text);
    RoundTrip<kelvara::server::CardActionPayload>(text);
    for (const auto* shape :
         {&kelvara::server::GameStateAnswerShape(), &kelvara::server::CardActionAnswerShape(),
          &kelvara::server::ListAnswerShape(), &kelvara::server::LoginAnswerShape()}) {
        std::string answer(text);
        shape->FirstMissing(answer);
        if (answer != text) std::abort();
    }
    return 0;
}
