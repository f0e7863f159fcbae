#pragma once
// Triangles drawn straight into 32-bit ARGB pixels, covering the same pixels, sampling the
// same texels and rounding the same way as SDL 2.26's software renderer draws geometry, only
// row by row with stepped edges and coordinates instead of divisions at every pixel. Used by
// the renderer when it draws into memory; the cases it does not draw alike are reported, for
// the renderer to give them to SDL. No SDL types in this header.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/renderer.h"

namespace engine::raster {

// Pixels as 0xAARRGGBB words; pitch in pixels. Only the clip rectangle is written.
struct Target {
    std::uint32_t* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    PixelRect clip;
};

struct Texels {
    const std::uint32_t* pixels = nullptr;  // width x height, rows top to bottom
    int width = 0, height = 0;
};

// One triangle, blended over what is there (blend) or replacing it. False (nothing drawn)
// for the cases drawn here otherwise than SDL draws them: untextured blending, texture
// coordinates off the texture, coordinates large enough to overflow SDL's arithmetic.
bool DrawTriangle(const Target& target, const Texels* texels, bool blend, const RenderVertex& a,
                  const RenderVertex& b, const RenderVertex& c);

// Triangles kept until Flush and then drawn in order, except where a later triangle of the
// batch replaces the pixels whole (one drawn without blending): those are not drawn by the
// earlier ones, which leaves the same pixels. The texels must stay as they are until Flush;
// every triangle goes to the same target.
struct Prepared;
class Batch {
public:
    Batch();
    ~Batch();
    // False (nothing kept) as for DrawTriangle.
    bool Add(const Target& target, const Texels* texels, bool blend, const RenderVertex& a, const RenderVertex& b,
             const RenderVertex& c);
    // A rectangle filled with one colour, blended or replacing, clipped, as SDL fills one.
    bool AddRect(const Target& target, const PixelRect& rect, Color32 color, bool blend);
    void Flush(const Target& target);
    bool empty() const { return items_.empty(); }

    // Which replacing item drew a pixel last, per pixel of the target: 1 + its index, 0 none.
    struct Owners {
        const std::uint16_t* pixels;
        const std::uint16_t* rowLast;  // per row, the largest of them
        int pitch;
    };

private:
    static constexpr size_t kMaxItems = 0x7FFF;
    std::vector<std::unique_ptr<Prepared>> items_;
    std::vector<std::uint16_t> owner_, rowLast_;
    std::vector<int> rowLo_, rowHi_;  // the columns of owner_ written on each row
};

// Whether SDL may draw two consecutive triangles as one rectangle copy or fill (its software
// renderer looks for such pairs): their corners lie on two columns and two rows.
bool MayFormRect(const RenderVertex* first, const RenderVertex* second);

}  // namespace engine::raster
