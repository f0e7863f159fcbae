// kelvara-assetgen: draws the UI's 9-slice panels, buttons, shadow and icons as PNG files, so
// the build ships no third-party art. Shapes are white (tinted by the images that show them)
// and anti-aliased from signed distances.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/media/image.h"

namespace {

using Shape = std::function<float(float x, float y)>;  // signed distance in pixels, < 0 inside

float RoundedRect(float x, float y, float cx, float cy, float hw, float hh, float r) {
    float qx = std::fabs(x - cx) - (hw - r), qy = std::fabs(y - cy) - (hh - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}
float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}
float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * h, py - dy * h) - halfWidth;
}
float Union(float a, float b) {
    return std::min(a, b);
}
float Subtract(float a, float b) {
    return std::max(a, -b);
}

// Coverage of one pixel from the distance at its centre.
float Coverage(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

void Save(const std::filesystem::path& dir, const std::string& name, const engine::Texture2D& texture) {
    auto bytes = texture.EncodeToPNG();
    std::ofstream out(dir / (name + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::fprintf(stderr, "assetgen: cannot write %s\n", name.c_str());
}

// White shape on transparent, with `alpha` scaling the coverage.
void Draw(const std::filesystem::path& dir, const std::string& name, int w, int h, const Shape& shape,
          float alpha = 1.0f) {
    engine::Texture2D t(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a = Coverage(shape(x + 0.5f, y + 0.5f)) * alpha;
            t.SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255))});
        }
    Save(dir, name, t);
}

// A soft black shadow of a rounded rectangle: inset by the blur, fading over it.
void Shadow(const std::filesystem::path& dir) {
    const int size = 160;
    const float blur = 24, radius = 24, strength = 0.2f;
    engine::Texture2D t(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = RoundedRect(x + 0.5f, y + 0.5f, size / 2.0f, size / 2.0f, size / 2.0f - blur,
                                  size / 2.0f - blur, radius);
            // Smooth fall-off from the edge outward (a cheap stand-in for a gaussian).
            float s = std::clamp(1.0f - (d + blur * 0.5f) / (blur * 1.5f), 0.0f, 1.0f);
            s = s * s * (3 - 2 * s);
            t.SetPixel(x, y, {0, 0, 0, static_cast<std::uint8_t>(std::lround(s * strength * 255))});
        }
    Save(dir, "Shadow", t);
}

void Icons(const std::filesystem::path& dir) {
    const int n = 96;
    const float c = n / 2.0f;
    // Cards: two fanned rounded cards.
    Draw(dir, "IconCards", n, n, [&](float x, float y) {
        auto card = [&](float angle, float ox) {
            float s = std::sin(angle), co = std::cos(angle);
            float dx = x - (c + ox), dy = y - (c + 4);
            float rx = co * dx + s * dy, ry = -s * dx + co * dy;
            return RoundedRect(rx, ry, 0, 0, 18, 28, 6);
        };
        float back = Subtract(card(-0.3f, -10), card(0.25f, 10) - 5);
        return Union(back, card(0.25f, 10));
    });
    // Missions: a flag on a pole.
    Draw(dir, "IconMissions", n, n, [&](float x, float y) {
        float pole = Segment(x, y, 28, 16, 28, 82, 4);
        float flag = RoundedRect(x, y, 50, 32, 22, 15, 4);
        return Union(pole, flag);
    });
    // Timeline: three rows with a dot each.
    Draw(dir, "IconTimeline", n, n, [&](float x, float y) {
        float d = 1e9f;
        for (int i = 0; i < 3; ++i) {
            float ry = 24 + i * 24.0f;
            d = Union(d, Circle(x, y, 22, ry, 7));
            d = Union(d, Segment(x, y, 40, ry, 76, ry, 4));
        }
        return d;
    });
    // Teams: two people, the one in front cut out of the one behind.
    Draw(dir, "IconTeams", n, n, [&](float x, float y) {
        auto person = [&](float px, float py, float s) {
            float head = Circle(x, y, px, py - 20 * s, 11 * s);
            // Shoulders: the upper half of a disc.
            float body = std::max(Circle(x, y, px, py + 26 * s, 24 * s), y - (py + 26 * s));
            return Union(head, body);
        };
        float front = person(56, 48, 1.0f);
        float back = person(34, 42, 0.85f);
        return Union(front, Subtract(back, front - 5));
    });
    // Profile: one person in a circle.
    Draw(dir, "IconProfile", n, n, [&](float x, float y) {
        float ring = Subtract(Circle(x, y, c, c, 42), Circle(x, y, c, c, 36));
        float head = Circle(x, y, c, 38, 13);
        float body = Subtract(Circle(x, y, c, 86, 28), Circle(x, y, c, c, 38) * -1.0f);
        return Union(ring, Union(head, body));
    });
    // Back: a chevron.
    Draw(dir, "IconBack", n, n, [&](float x, float y) {
        return Union(Segment(x, y, 58, 22, 34, 48, 5), Segment(x, y, 34, 48, 58, 74, 5));
    });
    // No connection: a cloud with a slash.
    Draw(dir, "IconNoConnection", 192, 192, [&](float x, float y) {
        float cloud = Union(Union(Circle(x, y, 70, 104, 30), Circle(x, y, 106, 86, 40)),
                            Union(Circle(x, y, 138, 108, 26), RoundedRect(x, y, 104, 118, 56, 16, 16)));
        float ring = Subtract(cloud, cloud + 8);
        float slash = Segment(x, y, 40, 40, 152, 152, 6);
        return Union(Subtract(ring, slash - 8), slash);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvara-assetgen OUT_DIR\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // Panels and cards: radius 24 (9-slice border 24).
    Draw(dir, "RoundedPanel", 64, 64, [](float x, float y) { return RoundedRect(x, y, 32, 32, 32, 32, 24); });
    // Buttons: fully round ends at 120 high (9-slice border 60).
    Draw(dir, "Pill", 128, 120, [](float x, float y) { return RoundedRect(x, y, 64, 60, 64, 60, 60); });
    Draw(dir, "PillOutline", 128, 120, [](float x, float y) {
        return Subtract(RoundedRect(x, y, 64, 60, 64, 60, 60), RoundedRect(x, y, 64, 60, 60, 56, 56));
    });
    Draw(dir, "Circle", 128, 128, [](float x, float y) { return Circle(x, y, 64, 64, 64); });
    Draw(dir, "Ring", 128, 128,
         [](float x, float y) { return Subtract(Circle(x, y, 64, 64, 64), Circle(x, y, 64, 64, 52)); });
    // The loading spinner: a three-quarter ring with round ends.
    Draw(dir, "Spinner", 128, 128, [](float x, float y) {
        float ring = Subtract(Circle(x, y, 64, 64, 60), Circle(x, y, 64, 64, 48));
        float openQuarter = std::max(64 - x, y - 64);  // the top-right quarter is left open
        return Subtract(ring, openQuarter);
    });
    Shadow(dir);
    Icons(dir);
    return 0;
}
