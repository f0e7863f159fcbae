// kelvara-tool contact-sheet, demo-photo and compare: pictures for whoever runs the demo. The contact
// sheet puts a run's screenshots side by side in one PNG; the demo photo is what the camera
// shows in a headless demo, drawn here so no photo file has to ship; compare tells whether two
// screenshots have the same pixels.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/media/image.h"

namespace kelvara::tool {
namespace {

using engine::Color32;
using engine::Texture2D;

// Gives null for a file that is missing or empty: one that cannot be opened yields no bytes, so a
// single test covers both. Callers must check for null, whichever way it came about.
std::shared_ptr<Texture2D> ReadImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator make this a variable; without them the line
    // would declare a function.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return nullptr;
    return Texture2D::Decode(bytes);
}

// Replaces an existing file. Stream errors stick, so the state after the final flush also covers a
// failed open or a failed write, such as on a full disk.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// Area average of the source pixels under each target pixel: screenshots shrunk 4:1 stay
// readable, where picking single pixels would drop thin lines and text strokes.
void DrawScaled(const Texture2D& src, std::vector<std::uint8_t>& dst, int dstWidth, int x0, int y0, int w, int h) {
    const auto& p = src.pixels();
    for (int y = 0; y < h; ++y) {
        // The source rows for this target row, sy1 not included. Shrinking 1920 rows to 480, y = 1
        // averages rows 4 to 7. When enlarging, both ends can round to the same row (100 rows to
        // 200, y = 0 gives 0 and 0), so max keeps one row in the range and n never stays 0.
        const int sy0 = y * src.height() / h, sy1 = std::max(sy0 + 1, (y + 1) * src.height() / h);
        for (int x = 0; x < w; ++x) {
            const int sx0 = x * src.width() / w, sx1 = std::max(sx0 + 1, (x + 1) * src.width() / w);
            unsigned sum[3] = {0, 0, 0}, n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    // Four bytes a pixel, row after row. The cast comes before the multiplication
                    // so that the product is computed as size_t, not int.
                    const size_t i = (static_cast<size_t>(sy) * src.width() + sx) * 4;
                    for (int c = 0; c < 3; ++c) sum[c] += p[i + c];
                    ++n;
                }
            // Nothing is clipped here, so the caller must place the whole w by h rectangle inside
            // the target.
            const size_t o = (static_cast<size_t>(y0 + y) * dstWidth + x0 + x) * 4;
            for (int c = 0; c < 3; ++c) dst[o + c] = static_cast<std::uint8_t>(sum[c] / n);
            // The source's alpha is not used; what is drawn comes out opaque.
            dst[o + 3] = 255;
        }
    }
}

struct SheetOptions {
    std::string out;
    std::vector<std::string> images;
    int columns = 6;
    int width = 216;  // of one picture; the height follows its proportions
};

// Reads all pictures before drawing, so one unreadable file ends the run without touching the
// output file. The first picture decides the cell height for the whole sheet.
int RunSheet(const SheetOptions& o) {
    std::vector<std::shared_ptr<Texture2D>> shots;
    for (const auto& path : o.images) {
        auto t = ReadImage(path);
        // A width of 0 is refused because the cell height below divides by the first picture's
        // width.
        if (!t || t->width() == 0) {
            std::cerr << "kelvara-tool contact-sheet: cannot read " << path << "\n";
            return 1;
        }
        shots.push_back(std::move(t));
    }
    const int gap = 24;
    // With the default width of 216, a first picture of 1080 x 1920 gives 216 * 1920 / 1080 = 384.
    const int cellH = o.width * shots.front()->height() / shots.front()->width();
    // Fewer pictures than columns make the sheet narrower instead of leaving empty columns: 4
    // pictures with 6 columns asked give 4.
    const int columns = std::min<int>(o.columns, static_cast<int>(shots.size()));
    // Rounds up so that a part-filled last row gets its space: 14 pictures in 6 columns give (14 +
    // 5) / 6 = 3 rows.
    const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
    // One gap before the first cell and one after each: 6 columns of 216 give 24 + 6 * 240 = 1464.
    const int width = gap + columns * (o.width + gap), height = gap + rows * (cellH + gap);
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // This colour stays visible in the gaps and in the unused cells of the last row.
    for (size_t i = 0; i < rgba.size(); i += 4) {  // the app's background colour
        rgba[i] = 0xF6, rgba[i + 1] = 0xF1, rgba[i + 2] = 0xEA, rgba[i + 3] = 255;
    }
    for (size_t i = 0; i < shots.size(); ++i) {
        // Fills row by row in the order of the command line: with 6 columns, index 7 lands in
        // column 1 of row 1.
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        // Each picture is fitted to the same cell, so one with other proportions than the first is
        // stretched.
        DrawScaled(*shots[i], rgba, width, gap + col * (o.width + gap), gap + row * (cellH + gap), o.width, cellH);
    }
    // The starting size does not matter, as SetPixels brings the real size along with the buffer.
    // The buffer is moved, so it must not be used afterwards.
    auto sheet = Texture2D::Create(1, 1);
    sheet->SetPixels(width, height, std::move(rgba));
    if (!WriteFile(o.out, sheet->EncodeToPNG())) {
        std::cerr << "kelvara-tool contact-sheet: cannot write " << o.out << "\n";
        return 1;
    }
    std::cout << o.out << ": " << shots.size() << " screenshots, " << width << " x " << height << "\n";
    return 0;
}

// A morning scene: sky gradient, sun, two hills. Smooth enough to compress like a photo.
int RunDemoPhoto(const std::string& out, int width, int height) {
    auto photo = Texture2D::Create(width, height);
    // Positions follow the picture size, so the scene keeps its layout at any size. At 640 x 480
    // the sun is centred on 435.2, 153.6 with a radius of 52.8.
    const float sunX = width * 0.68f, sunY = height * 0.32f, sunR = height * 0.11f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Runs from 0 in the first row to just under 1 in the last.
            const float t = static_cast<float>(y) / height;
            float r = 255 - 60 * t, g = 200 - 40 * t, b = 150 + 80 * t;  // warm sky to blue
            const float d = std::hypot(x - sunX, y - sunY);
            if (d < sunR) {
                r = 255, g = 236, b = 170;
            } else if (d < sunR * 2.2f) {  // glow
                // Falls from 1 at the sun's edge to 0 at 2.2 radii, where the glow ends, so no
                // ring shows at either border. The 1.2 is the width of the glow in radii and has
                // to change together with the 2.2.
                const float k = 1 - (d - sunR) / (sunR * 1.2f);
                r += (255 - r) * k * 0.5f, g += (230 - g) * k * 0.5f, b += (180 - b) * k * 0.3f;
            }
            // 6.283 is about two pi, so this line makes 1.3 waves across the picture, swinging
            // between 64% and 76% of the height.
            const float hill1 = height * (0.70f + 0.06f * std::sin(x * 6.283f / width * 1.3f));
            const float hill2 = height * (0.80f + 0.05f * std::sin(x * 6.283f / width * 2.1f + 1.7f));
            // Tested before hill1, so it wins where both cover a pixel. The hills come after the
            // sky and sun because they replace those colours outright.
            if (y > hill2) {
                r = 46, g = 110 + 20 * (1 - t), b = 74;
            } else if (y > hill1) {
                r = 90, g = 150, b = 96;
            }
            // Clamped first, because converting a float outside 0 to 255 to a byte is undefined.
            photo->SetPixel(x, y, Color32{static_cast<std::uint8_t>(std::clamp(r, 0.f, 255.f)),
                                          static_cast<std::uint8_t>(std::clamp(g, 0.f, 255.f)),
                                          static_cast<std::uint8_t>(std::clamp(b, 0.f, 255.f)), 255});
        }
    }
    if (!WriteFile(out, photo->EncodeToPNG())) {
        std::cerr << "kelvara-tool demo-photo: cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

// Pixels that differ between two pictures, how much at most, and where: for checking that a
// change leaves screenshots as they were. Exit 0 when equal, 1 when not, 2 when unreadable.
int RunCompare(const std::string& a, const std::string& b, int tolerance) {
    auto x = ReadImage(a), y = ReadImage(b);
    if (!x || !y) {
        std::cerr << "kelvara-tool compare: cannot read " << (!x ? a : b) << "\n";
        return 2;
    }
    // Different sizes count as a difference, not as an error. The loop below relies on equal
    // sizes, as it uses one index for both pictures.
    if (x->width() != y->width() || x->height() != y->height()) {
        std::cout << "sizes differ: " << x->width() << " x " << x->height() << " and " << y->width() << " x "
                  << y->height() << "\n";
        return 1;
    }
    long differing = 0;
    // The box starts inside out, so the first differing pixel sets all four sides: a single one at
    // column 10, row 20 is reported as x 10..10, y 20..20.
    int maxDelta = 0, left = x->width(), top = x->height(), right = -1, bottom = -1;
    const auto &p = x->pixels(), &q = y->pixels();
    for (int row = 0; row < x->height(); ++row)
        for (int col = 0; col < x->width(); ++col) {
            const size_t i = (static_cast<size_t>(row) * x->width() + col) * 4;
            int delta = 0;
            // The largest difference among the four channels, alpha included. Without the casts to
            // int the intent would rest on implicit promotion of the bytes.
            for (int c = 0; c < 4; ++c) delta = std::max(delta, std::abs(int(p[i + c]) - int(q[i + c])));
            // Pixels within the tolerance leave no trace in the count, the maximum or the box.
            // With a tolerance of 2, a channel going from 250 to 253 counts and one going to 252
            // does not.
            if (delta <= tolerance) continue;
            ++differing;
            maxDelta = std::max(maxDelta, delta);
            left = std::min(left, col), right = std::max(right, col);
            top = std::min(top, row), bottom = std::max(bottom, row);
        }
    // With a tolerance above 0, "same" means that no pixel went beyond it.
    if (differing == 0) {
        std::cout << "same\n";
        return 0;
    }
    std::cout << differing << " pixels differ (at most by " << maxDelta << "), within x " << left << ".." << right
              << ", y " << top << ".." << bottom << "\n";
    return 1;
}

CommandRunner AddCompare(CLI::App& app) {
    struct Options {
        std::string a, b;
        int tolerance = 0;
    };
    auto o = std::make_shared<Options>();
    auto* compare = app.add_subcommand("compare", "Say whether two pictures have the same pixels, and where they differ");
    // A path that does not exist is refused at parsing, which main also turns into exit code 2,
    // the code for an unreadable picture.
    compare->add_option("A", o->a, "First picture")->required()->check(CLI::ExistingFile);
    compare->add_option("B", o->b, "Second picture")->required()->check(CLI::ExistingFile);
    compare->add_option("--tolerance", o->tolerance, "Channel difference still counted as the same")
        ->capture_default_str()
        ->check(CLI::Range(0, 255));
    return [o] { return RunCompare(o->a, o->b, o->tolerance); };
}

CommandRunner AddSheet(CLI::App& app) {
    auto o = std::make_shared<SheetOptions>();
    auto* sheet = app.add_subcommand("contact-sheet", "Put screenshots side by side in one PNG");
    sheet->add_option("OUT", o->out, "PNG file to write")->required();
    sheet->add_option("IMAGES", o->images, "Screenshots (PNG or JPEG), in order")->required()->check(CLI::ExistingFile);
    // The lower bound matters: the column count is a divisor in RunSheet.
    sheet->add_option("--columns", o->columns, "Pictures a row")->capture_default_str()->check(CLI::Range(1, 50));
    sheet->add_option("--width", o->width, "Width of one picture in pixels")->capture_default_str()->check(CLI::Range(16, 2000));
    return [o] { return RunSheet(*o); };
}

CommandRunner AddDemoPhoto(CLI::App& app) {
    auto out = std::make_shared<std::string>();
    // Width and height, kept alive by the runner that captures them. The parser writes into them
    // after this function has returned.
    auto size = std::make_shared<std::pair<int, int>>(640, 480);
    auto* photo = app.add_subcommand("demo-photo", "Draw the picture a headless demo's camera shows");
    photo->add_option("OUT", *out, "PNG file to write")->required();
    photo->add_option("--width", size->first, "Width in pixels")->capture_default_str()->check(CLI::Range(8, 4000));
    photo->add_option("--height", size->second, "Height in pixels")->capture_default_str()->check(CLI::Range(8, 4000));
    return [out, size] { return RunDemoPhoto(*out, size->first, size->second); };
}

// Each name here must equal the one its function gives to add_subcommand, or main will not find
// the runner.
const CommandRegistration kSheet("contact-sheet", AddSheet);
const CommandRegistration kCompare("compare", AddCompare);
const CommandRegistration kDemoPhoto("demo-photo", AddDemoPhoto);

}  // namespace
}  // namespace kelvara::tool
