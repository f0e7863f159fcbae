/*
 * Draws the demo's avatars, card illustrations and logos pixel by pixel and returns them as
 * encoded files, each with its object key and content type. RenderDemoImages walks the content
 * pack and calls one painter per kind; a painter parses the colours, lays down a gradient and
 * stacks shapes on it, later ones over earlier ones. The shape helpers work out how much of a
 * pixel they cover and leave the drawing to Blend, which also drops pixels outside the image, so a
 * shape may hang over an edge.
 */
#include "demo_images.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "engine/media/image.h"

namespace kelvara::devserver {

namespace {

using engine::Color32;
using engine::Texture2D;

// Reads six hex digits with or without a leading '#': "#3C5AA0" gives 60, 90, 160 with alpha 255.
// Text of another length or with another character gives the fallback unchanged, alpha included.
// The digits are checked first because std::stoul throws on text it cannot read.
Color32 ParseColor(const std::string& text, Color32 fallback) {
    std::string hex = text.rfind('#', 0) == 0 ? text.substr(1) : text;
    if (hex.size() != 6 ||
        !std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return fallback;
    const unsigned v = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v), 255};
}

// Moves each channel, alpha too, from a towards b by the share t and rounds: 60 towards 255 at
// 0.15 is 89.25, stored as 89. t has to stay between 0 and 1, or the result may not fit in a byte.
Color32 Mix(Color32 a, Color32 b, float t) {
    auto m = [t](std::uint8_t x, std::uint8_t y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

void Blend(Texture2D& img, int x, int y, Color32 c, float alpha) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
    Color32 under = img.GetPixel(x, y);
    Color32 out = Mix(under, c, std::clamp(alpha, 0.0f, 1.0f));
    // Alpha never drops: the pixel keeps the larger of its own and the new one. White at 0.35
    // leaves an opaque pixel at 255 and gives a clear one 89, which is how soft rims come about on
    // the transparent avatar and logo.
    out.a = std::max(under.a, static_cast<std::uint8_t>(std::lround(255 * std::clamp(alpha, 0.0f, 1.0f))));
    img.SetPixel(x, y, out);
}

// Runs from a in the top-left corner towards b at the bottom right. The last pixel of a 256 x 256
// image gets 510/512, so the share stays below 1. Pixels are set outright, so this has to come
// before the shapes.
void DiagonalGradient(Texture2D& img, Color32 a, Color32 b) {
    const float span = static_cast<float>(img.width() + img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.SetPixel(x, y, Mix(a, b, (x + y) / span));
}

// Anti-aliased disc: the edge pixel's coverage decides its opacity.
void Disc(Texture2D& img, float cx, float cy, float r, Color32 c, float alpha = 1.0f) {
    // The box reaches a pixel past the radius on each side, so that partly covered edge pixels are
    // visited too.
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // Full cover up to half a pixel inside the edge, none from half a pixel outside it:
            // with r = 44, a centre at distance 43.5 gets 1, at 44 gets 0.5 and at 44.5 gets 0.
            const float cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0) Blend(img, x, y, c, cover * alpha);
        }
}

// r is the outer edge and the band lies inside it: r = 96 and width = 6 cover distances from 90 to
// 96. Measuring from the band's middle line, 93 here, lets one test soften both edges.
void Ring(Texture2D& img, float cx, float cy, float r, float width, Color32 c, float alpha = 1.0f) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            const float d = std::fabs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - (r - width / 2));
            const float cover = std::clamp(width / 2 - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0) Blend(img, x, y, c, cover * alpha);
        }
}

// Whole pixels with no soft edge, which suits the square dots of Text. A width or height of zero
// or less draws nothing.
void Rect(Texture2D& img, int x0, int y0, int w, int h, Color32 c, float alpha = 1.0f) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) Blend(img, x, y, c, alpha);
}

// Regular polygon with n corners, filled by a point-in-polygon test on pixel centres.
void Polygon(Texture2D& img, float cx, float cy, float r, int n, float rotation, Color32 c,
             float alpha = 1.0f) {
    std::vector<std::pair<float, float>> pts;
    // Corner 0 lies at the angle `rotation`. As y grows downwards, the quarter turn of -1.5708
    // that some callers pass puts that corner at the top.
    for (int i = 0; i < n; ++i) {
        const float a = rotation + 6.2831853f * i / n;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
        for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            bool inside = false;
            // Counts the edges that a ray to the right of the point crosses; an odd count means
            // inside. j is the corner before i, so the last edge closes the shape. A level edge
            // fails the first test, so yj - yi is not zero in the division.
            for (int i = 0, j = n - 1; i < n; j = i++) {
                const auto [xi, yi] = pts[i];
                const auto [xj, yj] = pts[j];
                if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
            }
            if (inside) Blend(img, x, y, c, alpha);
        }
}

// A filled shape given by a signed distance (negative inside), anti-aliased over one pixel.
template <class Distance>
void Shape(Texture2D& img, float x0, float y0, float x1, float y1, Color32 c, float alpha,
           Distance distance) {
    // The box given is only the area searched: it has to hold the whole shape, or the part beyond
    // it is cut off.
    for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1) + 1; ++y)
        for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1) + 1; ++x) {
            const float cover = std::clamp(0.5f - distance(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
            if (cover > 0) Blend(img, x, y, c, cover * alpha);
        }
}

// A stroke with round ends from (ax, ay) to (bx, by), `r` thick on each side.
void Capsule(Texture2D& img, float ax, float ay, float bx, float by, float r, Color32 c, float alpha = 1.0f) {
    Shape(img, std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r, c,
          alpha, [=](float px, float py) {
              const float vx = bx - ax, vy = by - ay;
              // t is how far along the stroke the nearest point lies. Keeping it between 0 and 1
              // makes the ends round, since points beyond an end are measured from that end. The
              // floor of 1e-4 avoids a division by zero when both ends coincide, which draws a
              // dot.
              const float t = std::clamp(
                  ((px - ax) * vx + (py - ay) * vy) / std::max(1e-4f, vx * vx + vy * vy), 0.0f, 1.0f);
              return std::hypot(px - ax - vx * t, py - ay - vy * t) - r;
          });
}

// Any polygon, anti-aliased by 4 x 4 samples per pixel.
void FillPolygon(Texture2D& img, const std::vector<std::pair<float, float>>& pts, Color32 c,
                 float alpha = 1.0f) {
    // The box starts inside out, so the first point sets all four sides; with no points the loops
    // below do not run.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto [x, y] : pts)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    const size_t n = pts.size();
    auto inside = [&](float px, float py) {
        bool in = false;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const auto [xi, yi] = pts[i];
            const auto [xj, yj] = pts[j];
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
    for (int y = static_cast<int>(y0); y <= static_cast<int>(y1); ++y)
        for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x) {
            int hits = 0;
            // The samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel each way, and eight hits of
            // sixteen draw it at half of alpha. Polygon asks only once per pixel and so has hard
            // edges.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
            if (hits) Blend(img, x, y, c, alpha * hits / 16.0f);
        }
}

// The superpower's own symbol, centred at (cx, cy) within a radius of about s.
void SuperpowerIcon(Texture2D& img, const std::string& system, float cx, float cy, float s, Color32 c) {
    // Every measure is a multiple of s, so a symbol scales as a whole.
    if (system == "Balance") {  // a balance: post, beam and two pans
        Capsule(img, cx, cy - s * 0.55f, cx, cy + s * 0.6f, s * 0.07f, c);
        Capsule(img, cx - s * 0.7f, cy - s * 0.45f, cx + s * 0.7f, cy - s * 0.45f, s * 0.07f, c);
        Capsule(img, cx - s * 0.6f, cy + s * 0.65f, cx + s * 0.6f, cy + s * 0.65f, s * 0.08f, c);
        for (float side : {-1.0f, 1.0f}) {
            const float px = cx + side * s * 0.62f;
            Capsule(img, px, cy - s * 0.45f, px - s * 0.2f, cy + s * 0.05f, s * 0.035f, c);
            Capsule(img, px, cy - s * 0.45f, px + s * 0.2f, cy + s * 0.05f, s * 0.035f, c);
            // The larger of two distances describes the overlap of two shapes: here a disc of
            // radius 0.3 s and all that lies below a line just under its centre, which leaves a
            // bowl.
            Shape(img, px - s * 0.3f, cy, px + s * 0.3f, cy + s * 0.25f, c, 1.0f, [=](float x, float y) {
                return std::max(std::hypot(x - px, y - cy) - s * 0.3f, cy + s * 0.02f - y);
            });
        }
    } else if (system == "Harmony") {  // a heart
        // Two discs make the lobes and a triangle the point. They are drawn at full opacity, so
        // where they overlap no darker patch shows.
        Disc(img, cx - s * 0.33f, cy - s * 0.2f, s * 0.4f, c);
        Disc(img, cx + s * 0.33f, cy - s * 0.2f, s * 0.4f, c);
        FillPolygon(
            img, {{cx - s * 0.7f, cy - s * 0.05f}, {cx + s * 0.7f, cy - s * 0.05f}, {cx, cy + s * 0.75f}}, c);
    } else if (system == "Control") {  // a target with its centre hit
        Ring(img, cx, cy, s * 0.8f, s * 0.14f, c);
        Ring(img, cx, cy, s * 0.5f, s * 0.14f, c);
        Disc(img, cx, cy, s * 0.18f, c);
    } else if (system == "Curiosity") {  // a magnifying glass
        Ring(img, cx - s * 0.15f, cy - s * 0.15f, s * 0.55f, s * 0.15f, c);
        // The handle starts about 0.59 s from the lens's centre and its round end reaches back by
        // 0.12 s, into the ring that ends at 0.55 s, so the two join.
        Capsule(img, cx + s * 0.27f, cy + s * 0.27f, cx + s * 0.7f, cy + s * 0.7f, s * 0.12f, c);
    } else {  // Energy and any other: a lightning bolt
        FillPolygon(img,
                    {{cx + s * 0.15f, cy - s * 0.85f},
                     {cx - s * 0.5f, cy + s * 0.1f},
                     {cx - s * 0.02f, cy + s * 0.1f},
                     {cx - s * 0.2f, cy + s * 0.85f},
                     {cx + s * 0.5f, cy - s * 0.12f},
                     {cx + s * 0.02f, cy - s * 0.12f}},
                    c);
    }
}

// A 5 x 7 pixel font of our own for the letters and digits of initials and logo texts.
const char* Glyph(char ch) {
    // The strings hold seven rows of five, top row first, so each needs exactly 35 characters:
    // Text reads that many. Lower case shares the upper-case shapes. The cast matters because
    // std::toupper must not be given a negative char.
    switch (std::toupper(static_cast<unsigned char>(ch))) {
        case 'A':
            return ".###.#...##...#######...##...##...#";
        case 'B':
            return "####.#...##...#####.#...##...#####.";
        case 'C':
            return ".#####....#....#....#....#.....####";
        case 'D':
            return "####.#...##...##...##...##...#####.";
        case 'E':
            return "######....#....####.#....#....#####";
        case 'F':
            return "######....#....####.#....#....#....";
        case 'G':
            return ".#####....#....#..###...##...#.###.";
        case 'H':
            return "#...##...##...#######...##...##...#";
        case 'I':
            return "#####..#....#....#....#....#..#####";
        case 'J':
            return "..###...#....#....#....##...#.###..";
        case 'K':
            return "#...##..#.#.#..##...#.#..#..#.#...#";
        case 'L':
            return "#....#....#....#....#....#....#####";
        case 'M':
            return "#...###.###.#.##...##...##...##...#";
        case 'N':
            return "#...###..##.#.##..###...##...##...#";
        case 'O':
            return ".###.#...##...##...##...##...#.###.";
        case 'P':
            return "####.#...##...#####.#....#....#....";
        case 'Q':
            return ".###.#...##...##...##.#.##..#..##.#";
        case 'R':
            return "####.#...##...#####.#.#..#..#.#...#";
        case 'S':
            return ".#####....#.....###.....#....#####.";
        case 'T':
            return "#####..#....#....#....#....#....#..";
        case 'U':
            return "#...##...##...##...##...##...#.###.";
        case 'V':
            return "#...##...##...##...##...#.#.#...#..";
        case 'W':
            return "#...##...##...##.#.##.#.###.###...#";
        case 'X':
            return "#...##...#.#.#...#...#.#.#...##...#";
        case 'Y':
            return "#...##...#.#.#...#....#....#....#..";
        case 'Z':
            return "#####....#...#...#...#...#....#####";
        case '0':
            return ".###.#...##..###.#.###..##...#.###.";
        case '1':
            return "..#...##....#....#....#....#...###.";
        case '2':
            return ".###.#...#....#...#...#...#...#####";
        case '3':
            return "####.....#....#.###.....#....#####.";
        case '4':
            return "...#...##..#.#.#..#.#####...#....#.";
        case '5':
            return "######....####.....#....#....#####.";
        case '6':
            return ".###.#....#....####.#...##...#.###.";
        case '7':
            return "#####....#...#...#...#....#....#...";
        case '8':
            return ".###.#...##...#.###.#...##...#.###.";
        case '9':
            return ".###.#...##...#.####....#....#.###.";
        default:
            return nullptr;
    }
}

void Text(Texture2D& img, const std::string& text, int cx, int cy, int scale, Color32 c) {
    // A letter takes five columns and a gap of one, and the gap after the last letter is not
    // counted: four letters at scale 10 are 4 * 60 - 10 = 230 wide and start at cx - 115.
    const int advance = 6 * scale;
    const int width = static_cast<int>(text.size()) * advance - scale;
    int x0 = cx - width / 2;
    const int y0 = cy - 7 * scale / 2;
    for (char ch : text) {
        if (const char* g = Glyph(ch))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g[row * 5 + col] == '#')
                        Rect(img, x0 + col * scale, y0 + row * scale, scale, scale, c);
        // Characters without a glyph move the place on as well, so a space leaves a gap and the
        // centring still holds.
        x0 += advance;
    }
}

std::vector<std::uint8_t> Avatar(const AvatarDef& a) {
    const int size = 256;
    Texture2D img(size, size, {0, 0, 0, 0});
    const Color32 ca = ParseColor(a.ColorA, {90, 120, 200, 255}),
                  cb = ParseColor(a.ColorB, {240, 160, 90, 255});
    Texture2D bg(size, size);
    DiagonalGradient(bg, ca, cb);
    // Round avatar: the gradient inside a disc, with a soft light spot and a shape of its own.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - size / 2.0f, y + 0.5f - size / 2.0f);
            // The radius is 126, two pixels short of the image's edge, which leaves room for the
            // soft rim. Pixels without cover stay transparent.
            const float cover = std::clamp(size / 2.0f - 2 - d + 0.5f, 0.0f, 1.0f);
            if (cover > 0) Blend(img, x, y, bg.GetPixel(x, y), cover);
        }
    const Color32 white{255, 255, 255, 255};
    switch (a.Shape % 4) {
        case 0:
            Ring(img, 128, 128, 110, 10, white, 0.35f);
            break;
        case 1:
            Polygon(img, 128, 128, 112, 6, 0.0f, white, 0.18f);
            break;
        case 2:
            Disc(img, 80, 70, 50, white, 0.2f);
            break;
        default:
            Polygon(img, 128, 136, 110, 3, -1.5708f, white, 0.16f);
            break;
    }
    // A person: head and shoulders, kept inside the round avatar.
    Disc(img, 128, 98, 44, white, 0.92f);
    // The shoulders are a disc of radius 82 around (128, 236), stretched sideways by 1.15. They
    // begin at y = 154, below the head, which ends at 142. The second distance trims them to a
    // circle of 124, just inside the gradient's 126.
    Shape(img, 40, 150, 216, 254, white, 0.92f, [](float x, float y) {
        const float shoulders = std::hypot((x - 128) / 1.15f, y - 236) - 82;
        const float inAvatar = std::hypot(x - 128, y - 128) - 124;
        return std::max(shoulders, inAvatar);
    });
    return img.EncodeToPNG();
}

std::vector<std::uint8_t> Illustration(const CardDef& card, const SuperpowerDef& sp) {
    const int w = 512, h = 384;
    Texture2D img(w, h);
    const Color32 a = ParseColor(sp.PrimaryColor, {60, 90, 160, 255});
    const Color32 b = ParseColor(sp.SecondaryColor, {230, 200, 120, 255});
    DiagonalGradient(img, Mix(a, {255, 255, 255, 255}, 0.15f), Mix(b, {0, 0, 0, 255}, 0.1f));
    // The card id picks positions and shapes, so every card looks different but stays the same.
    unsigned seed = static_cast<unsigned>(card.Id) * 2654435761u;
    // Unsigned arithmetic wraps round by rule, so large values are fine. The low eight bits are
    // dropped because in a generator of this kind they repeat after short cycles. Each call moves
    // the sequence on, so adding or removing one changes what is drawn after it.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    const Color32 white{255, 255, 255, 255};
    for (int i = 0; i < 7; ++i) {
        const float x = static_cast<float>(next() % w), y = static_cast<float>(next() % h);
        const float r = 20.0f + next() % 70;
        switch (next() % 3) {
            case 0:
                Disc(img, x, y, r, white, 0.18f);
                break;
            case 1:
                Ring(img, x, y, r, 6, white, 0.3f);
                break;
            default:
                Polygon(img, x, y, r, 3 + static_cast<int>(next() % 4), (next() % 628) / 100.0f, b, 0.35f);
                break;
        }
    }
    // A hill of the primary colour along the bottom, its height the card's own.
    const float hill = h * (0.78f + (next() % 12) / 100.0f);
    // Only the cap of a very large disc shows: its centre lies 420 below `hill` and its radius is
    // 520, so its top is 100 above that line, between about y = 200 and y = 242.
    Disc(img, w * (0.2f + (next() % 60) / 100.0f), hill + 420, 520, Mix(a, {0, 0, 0, 255}, 0.15f), 0.35f);
    // The medallion: a soft shadow, a white disc and the superpower's symbol in its colour.
    Disc(img, w / 2.0f, h / 2.0f + 6, 100, {0, 0, 0, 255}, 0.18f);
    Disc(img, w / 2.0f, h / 2.0f, 96, white, 0.95f);
    Ring(img, w / 2.0f, h / 2.0f, 96, 6, Mix(a, white, 0.4f), 0.9f);
    SuperpowerIcon(img, sp.SystemName, w / 2.0f, h / 2.0f, 62, a);
    return img.EncodeToJPG(90);
}

std::vector<std::uint8_t> Logo(const LogoDef& l) {
    const int w = 700, h = 350;
    Texture2D img(w, h, {0, 0, 0, 0});
    const Color32 a = ParseColor(l.ColorA, {30, 60, 120, 255}), b = ParseColor(l.ColorB, {250, 170, 60, 255});
    Texture2D bg(w, h);
    DiagonalGradient(bg, a, b);
    const int radius = 48;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rounded rectangle: distance to the inner rectangle decides coverage at the corners.
            const float dx = std::max({0.0f, radius - (x + 0.5f), (x + 0.5f) - (w - radius)});
            const float dy = std::max({0.0f, radius - (y + 0.5f), (y + 0.5f) - (h - radius)});
            // Beside a straight edge only one of dx and dy counts: the first pixel of a middle row
            // has dx = 47.5 and is fully covered. In the corner both are 47.5, which is 67 away,
            // and the pixel stays transparent.
            const float cover = std::clamp(radius - std::hypot(dx, dy) + 0.5f, 0.0f, 1.0f);
            if (cover > 0) Blend(img, x, y, bg.GetPixel(x, y), cover);
        }
    const Color32 white{255, 255, 255, 255};
    Disc(img, 120, 175, 70, white, 0.9f);
    Disc(img, 120, 175, 44, a, 1.0f);
    Polygon(img, 120, 175, 30, 5, -1.5708f, b, 1.0f);
    // Seven letters at this scale are 410 wide and run from x = 215 to 625, clear of the disc,
    // which ends at 190.
    Text(img, l.Text, 420, 175, 10, white);
    return img.EncodeToPNG();
}

}  // namespace

std::vector<DemoObject> RenderDemoImages(const ContentPack& content) {
    std::vector<DemoObject> out;
    for (const auto& a : content.Avatars)
        out.push_back({"Preconfigured/Avatars/" + a.Name + ".png", "image/png", Avatar(a)});
    std::set<std::string> drawn;
    for (const auto& [id, card] : content.Cards) {
        // Cards may share an illustration: a path is drawn once, for the first such card in the
        // map's order, and that card's id picks the shapes. A card without a path gets no picture.
        if (card.IllustrationPath.empty() || !drawn.insert(card.IllustrationPath).second) continue;
        // The card's superpower has to be in the pack, as its record gives the picture's colours
        // and symbol.
        const SuperpowerDef* sp = content.FindSuperpower(card.SuperpowerId);
        out.push_back({"Preconfigured/CardIllustrations/" + card.IllustrationPath + ".jpg", "image/jpeg",
                       Illustration(card, *sp)});
    }
    for (const auto& l : content.Logos) {
        const bool jpeg =
            l.FileName.size() > 4 && (l.FileName.ends_with(".jpg") || l.FileName.ends_with(".jpeg"));
        out.push_back(
            {"Preconfigured/CompanyLogos/" + l.FileName, jpeg ? "image/jpeg" : "image/png", Logo(l)});
    }
    return out;
}

}  // namespace kelvara::devserver
