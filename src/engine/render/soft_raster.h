#pragma once
// Triangles drawn straight into 32-bit ARGB pixels, covering the same pixels, sampling the
// same texels and rounding the same way as SDL 2.26's software renderer draws geometry, only
// row by row with stepped edges and coordinates instead of divisions at every pixel. Used by
// the renderer when it draws into memory; the cases it does not draw alike are reported, for
// the renderer to give them to SDL. No SDL types in this header.
#include <cstdint>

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

// Whether SDL may draw two consecutive triangles as one rectangle copy or fill (its software
// renderer looks for such pairs): their corners lie on two columns and two rows.
bool MayFormRect(const RenderVertex* first, const RenderVertex* second);

}  // namespace engine::raster
