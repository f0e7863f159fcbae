// cardart: draws the card face's sprites (rounded bands and panels, badge pill, shadow, rarity
// frame and ring, clock and flip icons) as white-on-transparent PNGs, so the build ships no
// third-party art. Shapes are signed distance fields, which gives clean anti-aliased edges.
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

constexpr float kPi = 3.14159265358979f;

// Signed distance (pixels, negative inside) at a pixel centre.
using Field = std::function<float(float x, float y)>;

// Rounded rectangle from (x0, y0) to (x1, y1), y down; the top and bottom corner radii apart so
// bands can round only one side.
float RoundedBox(float x, float y, float x0, float y0, float x1, float y1, float rTop, float rBottom) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float r = y < cy ? rTop : rBottom;
    float bx = (x1 - x0) / 2 - r, by = (y1 - y0) / 2 - r;
    float qx = std::fabs(x - cx) - bx, qy = std::fabs(y - cy) - by;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

float Coverage(float sd) {
    return std::clamp(0.5f - sd, 0.0f, 1.0f);
}

std::shared_ptr<engine::Texture2D> Draw(int w, int h, const std::function<float(float, float)>& alphaAt) {
    auto tex = engine::Texture2D::Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float a = std::clamp(alphaAt(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255))});
        }
    return tex;
}

std::shared_ptr<engine::Texture2D> Shape(int w, int h, const Field& sd) {
    return Draw(w, h, [&](float x, float y) { return Coverage(sd(x, y)); });
}

// Clock face: ring, two hands and a knob at the centre.
float Clock(float x, float y) {
    float c = 32;
    float ring = std::fabs(std::hypot(x - c, y - c) - 24) - 3.5f;
    float minute = Segment(x, y, c, c, c, c - 16, 3);
    float hour = Segment(x, y, c, c, c + 11, c + 4, 3);
    return std::min({ring, minute, hour});
}

// Distance to a filled triangle (negative inside).
float Triangle(float x, float y, const float (&p)[6]) {
    float d = 1e9f;
    bool anyPositive = false, anyNegative = false;
    for (int i = 0; i < 3; ++i) {
        float ax = p[2 * i], ay = p[2 * i + 1], bx = p[(2 * i + 2) % 6], by = p[(2 * i + 3) % 6];
        d = std::min(d, Segment(x, y, ax, ay, bx, by, 0));
        float cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        (cross < 0 ? anyNegative : anyPositive) = true;
    }
    return anyPositive && anyNegative ? d : -d;
}

// "Turn over": two half-circle arrows chasing each other around the centre.
float Flip(float x, float y) {
    const float c = 32, r = 20, half = 3.0f;
    float dx = x - c, dy = y - c;
    float best = 1e9f;
    for (int arc = 0; arc < 2; ++arc) {
        // Each arc spans 130 degrees, the two opposite each other, leaving room for the heads.
        float start = arc * kPi + 0.25f, span = 2.27f;
        float a = std::atan2(dy, dx) - start;
        while (a < 0) a += 2 * kPi;
        float ring = std::fabs(std::hypot(dx, dy) - r) - half;
        if (a <= span) {
            best = std::min(best, ring);
        } else {
            float sx = c + r * std::cos(start), sy = c + r * std::sin(start);
            float ex = c + r * std::cos(start + span), ey = c + r * std::sin(start + span);
            best = std::min({best, std::hypot(x - sx, y - sy) - half, std::hypot(x - ex, y - ey) - half});
        }
        // Arrow head beyond the arc's end, pointing along the turn (clockwise on screen).
        float e = start + span;
        float nx = std::cos(e), ny = std::sin(e), tx = -ny, ty = nx;
        float bx = c + r * nx, by = c + r * ny;
        float tri[6] = {bx + nx * 9, by + ny * 9, bx + tx * 11, by + ty * 11, bx - nx * 9, by - ny * 9};
        best = std::min(best, Triangle(x, y, tri));
    }
    return best;
}

// Four-pointed sparkle.
float Star(float x, float y) {
    float c = 32;
    float dx = std::fabs(x - c), dy = std::fabs(y - c);
    // Concave diamond: |x|^0.5 + |y|^0.5 = 28^0.5, measured roughly in pixels.
    float k = std::sqrt(dx) + std::sqrt(dy) - std::sqrt(28.0f);
    return k * 4;
}

bool Save(const std::filesystem::path& dir, const std::string& name, const engine::Texture2D& tex) {
    auto bytes = tex.EncodeToPNG();
    std::ofstream out(dir / (name + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cardart: cannot write %s.png\n", name.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvara-cardart OUTPUT_DIR\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    bool ok = true;
    // 9-slice panels: radius 24 (border 32 in the prefabs).
    ok &= Save(dir, "CardRounded",
               *Shape(96, 96, [](float x, float y) { return RoundedBox(x, y, 0, 0, 96, 96, 24, 24); }));
    ok &= Save(dir, "BandTop",
               *Shape(96, 96, [](float x, float y) { return RoundedBox(x, y, 0, 0, 96, 96, 24, 0); }));
    ok &= Save(dir, "BandBottom",
               *Shape(96, 96, [](float x, float y) { return RoundedBox(x, y, 0, 0, 96, 96, 0, 24); }));
    // Badge: a pill 72 high (border 34, so the stretched middle is never empty).
    ok &= Save(dir, "Pill",
               *Shape(144, 72, [](float x, float y) { return RoundedBox(x, y, 0, 0, 144, 72, 36, 36); }));
    // Soft shadow: the card's rounded box blurred by 24 (border 64 in the prefab).
    ok &= Save(dir, "CardShadow", *Draw(160, 160, [](float x, float y) {
                   float sd = RoundedBox(x, y, 32, 32, 128, 128, 24, 24);
                   float t = std::clamp((sd + 12) / 36, 0.0f, 1.0f);  // inside -12 .. outside 24
                   return 1 - t * t * (3 - 2 * t);
               }));
    // Rarity frame: a filled box of radius 40 with a soft outer rim (border 56).
    ok &= Save(dir, "RarityFrame", *Draw(128, 128, [](float x, float y) {
                   float sd = RoundedBox(x, y, 8, 8, 120, 120, 40, 40);
                   if (sd <= 0) return 1.0f;
                   return std::clamp(1 - sd / 8, 0.0f, 1.0f) * 0.6f;
               }));
    // Rarity shine: a ring along the card's own edge (radius 24, 8 wide, border 32).
    ok &= Save(dir, "RarityRing", *Shape(96, 96, [](float x, float y) {
                   float outer = RoundedBox(x, y, 0, 0, 96, 96, 24, 24);
                   return std::max(outer, -(outer + 8));
               }));
    ok &= Save(dir, "Sparkle", *Shape(64, 64, Star));
    ok &= Save(dir, "Clock", *Shape(64, 64, Clock));
    ok &= Save(dir, "Flip", *Shape(64, 64, Flip));
    return ok ? 0 : 1;
}
