#include "engine/render/soft_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Eight pixels at a time where the machine has AVX2, chosen when the program starts.
#define KELVARA_WIDE __attribute__((target("avx2")))
#endif

namespace engine::raster {

namespace {

// Positions carry one bit of fraction (pixel centres fall on odd values), as SDL's do.
struct Point {
    int x = 0, y = 0;
};

// Cross product AB x AC.
std::int64_t Cross(Point a, Point b, std::int64_t cx, std::int64_t cy) {
    return static_cast<std::int64_t>(b.x - a.x) * (cy - a.y) - static_cast<std::int64_t>(b.y - a.y) * (cx - a.x);
}

// The top-left rule: which edges own the pixels whose centres lie on them.
bool TopLeft(Point a, Point b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}


constexpr std::uint32_t Pack(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// x / 255 rounded down, exact for every product of two bytes.
inline std::uint32_t Div255(std::uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// floor(n / d) of a numerator that changes by fixed steps along a row and down a column,
// kept as quotient and remainder: exact, without a division at each pixel.
struct Dda {
    int q = 0, r = 0, d = 1;
    int xq = 0, xr = 0, yq = 0, yr = 0;
    static void Split(std::int64_t n, int d, int& q, int& r) {
        std::int64_t qq = n / d;
        if (n % d != 0 && n < 0) --qq;
        q = static_cast<int>(qq);
        r = static_cast<int>(n - qq * d);
    }
    void Start(std::int64_t n, std::int64_t stepX, std::int64_t stepY, int divisor) {
        d = divisor;
        Split(n, d, q, r);
        Split(stepX, d, xq, xr);
        Split(stepY, d, yq, yr);
    }
    void StepX() {
        q += xq;
        r += xr;
        if (r >= d) r -= d, ++q;
    }
    void BackX() {
        q -= xq;
        r -= xr;
        if (r < 0) r += d, --q;
    }
    // k pixels along the row (either way): stepped when near, divided when far.
    void Move(int k) {
        if (k >= 0 && k < 8) {
            while (k-- > 0) StepX();
        } else if (k < 0 && k > -8) {
            while (k++ < 0) BackX();
        } else {
            const std::int64_t rr = r + static_cast<std::int64_t>(k) * xr;
            int carry, rest;
            Split(rr, d, carry, rest);
            q += k * xq + carry;
            r = rest;
        }
    }
    void StepY() {
        q += yq;
        r += yr;
        if (r >= d) r -= d, ++q;
    }
};

// floor(a / b) for b > 0.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if (a % b != 0 && a < 0) --q;
    return q;
}

// One edge's bound on a row's pixels (v + x * step >= 0), within the box's columns [0, w):
// the first column inside (step > 0) or the last (step < 0), kept as a quotient and a
// remainder that move by fixed amounts from row to row, so each row costs a few additions.
struct Edge {
    std::int64_t q = 0, r = 0, d = 1;  // the bound, and what is left over (0 <= r < d = |step|)
    std::int64_t a = 0, b = 0;         // a row's move of the numerator: a * d + b, 0 <= b < d
    std::int64_t v = 0, rowStep = 0;   // a flat edge's value
    int sign = 0;                      // of step
    int lo = 0, hi = 0;                // the edge allows lo..hi (lo > hi: nothing)
    void Start(std::int64_t value, std::int64_t step, std::int64_t row, int w) {
        sign = step > 0 ? 1 : step < 0 ? -1 : 0;
        v = value, rowStep = row;
        if (sign > 0) {
            // x >= ceil(-v / step): q = ceil(t / d), t = q d - r, with t = -v moving by -row.
            d = step;
            const std::int64_t t = -value;
            q = -FloorDiv(-t, d);
            r = q * d - t;
            a = FloorDiv(-row, d);
            b = -row - a * d;
        } else if (sign < 0) {
            // x <= floor(v / -step): q = floor(v / d), v = q d + r, v moving by row.
            d = -step;
            q = FloorDiv(value, d);
            r = value - q * d;
            a = FloorDiv(row, d);
            b = row - a * d;
        }
        Bound(w);
    }
    void NextRow(int w) {
        if (sign > 0) {
            q += a;
            r -= b;
            if (r < 0) r += d, ++q;
        } else if (sign < 0) {
            q += a;
            r += b;
            if (r >= d) r -= d, ++q;
        } else {
            v += rowStep;
        }
        Bound(w);
    }
    void Bound(int w) {
        lo = 0, hi = w - 1;
        if (sign > 0)
            lo = static_cast<int>(std::clamp<std::int64_t>(q, 0, w));
        else if (sign < 0)
            hi = static_cast<int>(std::clamp<std::int64_t>(q, -1, w - 1));
        else if (v < 0)
            lo = w;
    }
};

// Texels modulated by a colour (per span, or per pixel when the corners differ) and then
// either blended over the destination as SDL's blended copy does it or put in its place.
// Blending: colour times alpha, plus the destination times what the alpha leaves, each
// product rounded down; alpha plus the destination's alpha times what it leaves. A
// channel that is not modulated is modulated by 255, which changes nothing; a texel at full
// alpha keeps its colour and one at none leaves the pixel: one formula, without branches.
// (With SSE2 the span below works it out four pixels at a time, the last few included.)
#if !defined(__SSE2__)
void ScalarSpan(std::uint32_t* out, const std::uint32_t* src, int n, std::uint32_t shade,
                const std::uint32_t* perPixel, bool blend) {
    for (int i = 0; i < n; ++i) {
        const std::uint32_t t = src[i], m = perPixel ? perPixel[i] : shade;
        const std::uint32_t sa = Div255((t >> 24) * (m >> 24));
        std::uint32_t sr = Div255(((t >> 16) & 0xFF) * ((m >> 16) & 0xFF));
        std::uint32_t sg = Div255(((t >> 8) & 0xFF) * ((m >> 8) & 0xFF));
        std::uint32_t sb = Div255((t & 0xFF) * (m & 0xFF));
        if (!blend) {
            out[i] = Pack(sa, sr, sg, sb);
            continue;
        }
        sr = Div255(sr * sa);
        sg = Div255(sg * sa);
        sb = Div255(sb * sa);
        const std::uint32_t dst = out[i], keep = 255 - sa;
        out[i] = Pack(sa + Div255(keep * (dst >> 24)), sr + Div255(keep * ((dst >> 16) & 0xFF)),
                      sg + Div255(keep * ((dst >> 8) & 0xFF)), sb + Div255(keep * (dst & 0xFF)));
    }
}

#endif

#if defined(__SSE2__)
// The same, two pixels in eight 16-bit lanes (every product of two bytes fits one).
inline __m128i Div255x8(__m128i x) {
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
}
inline __m128i AlphaOf(__m128i x) {  // each pixel's alpha lane in all four of its lanes
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
// plain: nothing modulates (m is all 255), which leaves t as it is.
inline __m128i Two(__m128i t, __m128i m, __m128i d, bool blend, bool plain = false) {
    const __m128i s = plain ? t : Div255x8(_mm_mullo_epi16(t, m));
    if (!blend) return s;
    const __m128i a = AlphaOf(s);
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i factor = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return _mm_add_epi16(Div255x8(_mm_mullo_epi16(s, factor)), Div255x8(_mm_mullo_epi16(d, keep)));
}
#if defined(KELVARA_WIDE)
const bool kWide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The sixteen-lane forms of the two-pixel helpers above: the same arithmetic, so the same
// pixels, on eight pixels (AVX2 unpacks and packs within each half, which keeps the order).
KELVARA_WIDE inline __m256i Div255x16(__m256i x) {
    const __m256i one = _mm256_set1_epi16(1);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, one), _mm256_srli_epi16(x, 8)), 8);
}
KELVARA_WIDE inline __m256i AlphaOf16(__m256i x) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}
KELVARA_WIDE inline __m256i AlphaLanes16() { return _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull)); }
KELVARA_WIDE inline __m256i Four(__m256i t, __m256i m, __m256i d, bool blend, bool plain) {
    const __m256i s = plain ? t : Div255x16(_mm256_mullo_epi16(t, m));
    if (!blend) return s;
    const __m256i a = AlphaOf16(s), alphaLanes = AlphaLanes16();
    const __m256i factor =
        _mm256_or_si256(_mm256_andnot_si256(alphaLanes, a), _mm256_and_si256(alphaLanes, _mm256_set1_epi16(255)));
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    return _mm256_add_epi16(Div255x16(_mm256_mullo_epi16(s, factor)), Div255x16(_mm256_mullo_epi16(d, keep)));
}
// Span's whole groups of eight; returns how many pixels it drew.
KELVARA_WIDE int WideSpan(std::uint32_t* out, const std::uint32_t* src, int n, std::uint32_t shade,
                          const std::uint32_t* perPixel, bool blend) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i shade16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(shade)), zero);
    const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const bool plain = !perPixel && shade == 0xFFFFFFFFu;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        if (blend && _mm256_testz_si256(t, alphaMask)) continue;  // all clear: the pixels stay
        if (plain && _mm256_testc_si256(t, alphaMask)) {  // all opaque: they replace the pixels
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), t);
            continue;
        }
        const __m256i d = blend ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i)) : zero;
        __m256i mLo = shade16, mHi = shade16;
        if (perPixel) {
            const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(perPixel + i));
            mLo = _mm256_unpacklo_epi8(m, zero);
            mHi = _mm256_unpackhi_epi8(m, zero);
        }
        const __m256i lo = Four(_mm256_unpacklo_epi8(t, zero), mLo, _mm256_unpacklo_epi8(d, zero), blend, plain);
        const __m256i hi = Four(_mm256_unpackhi_epi8(t, zero), mHi, _mm256_unpackhi_epi8(d, zero), blend, plain);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
// BlendFill's groups of eight, s premultiplied and keep strictly between 0 and 255.
KELVARA_WIDE int WideBlendFill(std::uint32_t* out, int n, std::uint32_t s, std::uint32_t keep) {
    const __m256i zero = _mm256_setzero_si256(), k = _mm256_set1_epi16(static_cast<short>(keep));
    const __m256i s16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(s)), zero);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out + i));
        const __m256i lo = _mm256_add_epi16(s16, Div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), k)));
        const __m256i hi = _mm256_add_epi16(s16, Div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}
#endif

void Span(std::uint32_t* out, const std::uint32_t* src, int n, std::uint32_t shade, const std::uint32_t* perPixel,
          bool blend) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i shade16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(shade)), zero);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto clear = [&](__m128i t) { return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(t, alphaMask), zero)) == 0xFFFF; };
    // Unmodulated texels that are all opaque replace the pixels as they are.
    const bool plain = !perPixel && shade == 0xFFFFFFFFu;
    auto opaque = [&](__m128i t) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(t, alphaMask), alphaMask)) == 0xFFFF;
    };
    auto blended = [&](__m128i t, __m128i d, const std::uint32_t* m4) {
        if (plain && opaque(t)) return t;
        __m128i mLo = shade16, mHi = shade16;
        if (m4) {
            const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m4));
            mLo = _mm_unpacklo_epi8(m, zero);
            mHi = _mm_unpackhi_epi8(m, zero);
        }
        const __m128i lo = Two(_mm_unpacklo_epi8(t, zero), mLo, _mm_unpacklo_epi8(d, zero), blend, plain);
        const __m128i hi = Two(_mm_unpackhi_epi8(t, zero), mHi, _mm_unpackhi_epi8(d, zero), blend, plain);
        return _mm_packus_epi16(lo, hi);
    };
    if (n < 4) {  // two pixels, then one, in the low lanes
        for (int i = 0; i < n;) {
            const bool pair = n - i >= 2;
            auto load = [&](const std::uint32_t* p) {
                return pair ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)) : _mm_cvtsi32_si128(static_cast<int>(*p));
            };
            const __m128i t = load(src + i);
            const __m128i d = blend ? load(out + i) : zero;
            const __m128i m = perPixel ? _mm_unpacklo_epi8(load(perPixel + i), zero) : shade16;
            const __m128i r =
                _mm_packus_epi16(Two(_mm_unpacklo_epi8(t, zero), m, _mm_unpacklo_epi8(d, zero), blend, plain), zero);
            if (pair)
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), r);
            else
                out[i] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(r));
            i += pair ? 2 : 1;
        }
        return;
    }
    // The last four are worked out from the pixels as they are before any is drawn, and put
    // in last: over those of them the groups before drew, with the very values they drew.
    const int end = n - 4;
    const __m128i tEnd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + end));
    const bool endStays = blend && clear(tEnd);
    const __m128i rEnd = endStays ? zero
                                  : blended(tEnd, blend ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + end)) : zero,
                                            perPixel ? perPixel + end : nullptr);
    int i = 0;
#if defined(KELVARA_WIDE)
    if (kWide && end >= 8) i = WideSpan(out, src, end, shade, perPixel, blend);  // its groups of eight before the end
#endif
    for (; i < end; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Four clear texels blend to nothing whatever modulates them: the pixels stay.
        if (blend && clear(t)) continue;
        const __m128i d = blend ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i)) : zero;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), blended(t, d, perPixel ? perPixel + i : nullptr));
    }
    if (!endStays) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + end), rEnd);
}
#else
void Span(std::uint32_t* out, const std::uint32_t* src, int n, std::uint32_t shade, const std::uint32_t* perPixel,
          bool blend) {
    ScalarSpan(out, src, n, shade, perPixel, blend);
}
#endif


// A texel coordinate's numerator (over the area) at the box's first pixel, and its steps
// right and down: whole numbers, the coordinate being floor(numerator / area).
struct Texel {
    std::int64_t n = 0, stepX = 0, stepY = 0;
    int d = 1;
    double rcp = 1;  // 1 / d, rounded
    std::int64_t At(std::int64_t row, int x) const { return n + row * stepY + x * stepX; }
};

// One colour blended over n pixels, as the span above blends a texel of that colour: the
// colour's premultiplied part is the same for every pixel, so only the destination's share
// is worked out per pixel.
void BlendFill(std::uint32_t* out, int n, std::uint32_t color) {
    const std::uint32_t a = color >> 24, keep = 255 - a;
    const std::uint32_t s = Pack(a, Div255(((color >> 16) & 0xFF) * a), Div255(((color >> 8) & 0xFF) * a),
                                 Div255((color & 0xFF) * a));
    if (keep == 255) return;  // nothing added, nothing taken away
    if (keep == 0) {
        std::fill(out, out + n, s);
        return;
    }
    int i = 0;
#if defined(KELVARA_WIDE)
    if (kWide) i = WideBlendFill(out, n, s, keep);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), k = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i lo = _mm_add_epi16(s16, Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), k)));
        const __m128i hi = _mm_add_epi16(s16, Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t d = out[i];
        out[i] = s + Pack(Div255(keep * (d >> 24)), Div255(keep * ((d >> 16) & 0xFF)), Div255(keep * ((d >> 8) & 0xFF)),
                          Div255(keep * (d & 0xFF)));
    }
}

// A triangle's texels, looked up span by span: what holds for all of its spans is worked
// out once.
#if defined(__SSE2__)
// Each coordinate is floor(numerator / area). A span's first pixel works it out in double
// precision: the numerators are whole numbers far below 2^51, so adding a half and
// multiplying by the rounded reciprocal never crosses a whole number the wrong way, which
// makes it exact. From there the pixels step in fixed point with 32 bits of fraction:
// (numerator + 1/2) / area lies at least 1/2 / area off a whole number, and the fixed value
// starts below it by less than 3 units and falls behind by less than one a pixel, so the
// whole parts stay exact while area * (n + 3) < 2^31; longer spans are worked out in double
// precision at every pixel. A span that runs across the texture's rows (a turned triangle)
// reads the tiled copy (Texels::tiles): its texels then lie in a few cache lines that follow
// each other, where on rows they lie a row apart, a page apart every few rows, which the
// memory's prefetching does not follow.
class Sampler {
public:
    Sampler(const Texels& t, const Texel& tx, const Texel& ty)
        : tx_(tx), ty_(ty), tiled_(t.tiles && ty.stepX != 0), tex_(tiled_ ? t.tiles : t.pixels), tw_(t.width),
          th_(t.height) {
        const std::int64_t d = tx.d;
        // The index from 16-bit lanes.
        if (tw_ < (tiled_ ? 8192 : 32768) && th_ < 32768)
            longestFixed_ = static_cast<int>(std::min<std::int64_t>(((std::int64_t{1} << 31) - 1) / d - 3, 1 << 30));
        scale_ = 4294967296.0 * tx.rcp;
        const std::int64_t du = FixedStep(tx.stepX, d), dv = FixedStep(ty.stepX, d);
        laneU01_ = _mm_set_epi64x(du, 0), laneU23_ = _mm_set_epi64x(3 * du, 2 * du);
        laneV01_ = _mm_set_epi64x(dv, 0), laneV23_ = _mm_set_epi64x(3 * dv, 2 * dv);
        stepU_ = _mm_set1_epi64x(4 * du), stepV_ = _mm_set1_epi64x(4 * dv);
        // Row-major: u + v * width. Tiled: u * 4 + v / 4 * width * 4, and v % 4.
        const short one = tiled_ ? 4 : 1, across = static_cast<short>(tiled_ ? tw_ * 4 : tw_);
        whole_ = _mm_set_epi16(across, one, across, one, across, one, across, one);
        // The lines two strips below are fetched ahead, one per step (a step moves a line along
        // the strip): the rows that come next read them, and the memory does not see them coming.
        ahead_ = std::ptrdiff_t{tw_} * 8;
        last_ = std::ptrdiff_t{tw_} * 4 * ((th_ + 3) / 4) - ahead_;
    }
    // Pixels x..x+n-1 of the box's row `row`.
    void operator()(std::int64_t row, int x, int n, std::uint32_t* to) const {
        if (tiled_)
            From<true>(row, x, n, to);
        else
            From<false>(row, x, n, to);
    }

private:
    // step / d in fixed point, rounded down.
    static std::int64_t FixedStep(std::int64_t step, std::int64_t d) {
        std::int64_t q = step / d;
        if (step % d != 0 && step < 0) --q;
        return q * (std::int64_t{1} << 32) + ((step - q * d) << 32) / d;
    }
    // Below (numerator + 1/2) / area in fixed point by less than 3 units.
    std::int64_t Start(std::int64_t numerator) const {
        const auto q = static_cast<std::int64_t>((static_cast<double>(numerator) + 0.5) * tx_.rcp);
        const double rest = static_cast<double>(numerator - q * tx_.d) + 0.5;
        return (q << 32) + static_cast<std::int64_t>(rest * scale_) - 1;
    }
    template <bool Tiled>
    void From(std::int64_t row, int x, int n, std::uint32_t* to) const {
        const std::uint32_t* const tex = tex_;
        const std::int64_t nu = tx_.At(row, x), nv = ty_.At(row, x);
        if (n > longestFixed_) {
            const double rcp = tx_.rcp, u = static_cast<double>(nu) + 0.5, v = static_cast<double>(nv) + 0.5;
            const double su = static_cast<double>(tx_.stepX), sv = static_cast<double>(ty_.stepX);
            for (int i = 0; i < n; ++i)
                to[i] = tex[At<Tiled>(static_cast<int>((u + i * su) * rcp), static_cast<int>((v + i * sv) * rcp))];
            return;
        }
        const __m128i u0 = _mm_set1_epi64x(Start(nu)), v0 = _mm_set1_epi64x(Start(nv));
        __m128i u01 = _mm_add_epi64(u0, laneU01_), u23 = _mm_add_epi64(u0, laneU23_);
        __m128i v01 = _mm_add_epi64(v0, laneV01_), v23 = _mm_add_epi64(v0, laneV23_);
        const __m128i three = _mm_set1_epi32(3);
        auto whole = [](__m128i a, __m128i b) {  // the whole parts of four lanes
            return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
        };
        auto indices = [&] {
            const __m128i u = whole(u01, u23), v = whole(v01, v23);
            const __m128i strip = Tiled ? _mm_srli_epi32(v, 2) : v;
            // (u, v) pairs of 16-bit lanes.
            __m128i at4 = _mm_madd_epi16(_mm_or_si128(u, _mm_slli_epi32(strip, 16)), whole_);
            if constexpr (Tiled) at4 = _mm_add_epi32(at4, _mm_and_si128(v, three));
            return at4;
        };
        // The indices leave the register two at a time, as 64-bit words: fewer moves than one
        // at a time, and no store and load back. They are never negative.
        auto low = [](__m128i at4) { return static_cast<std::uint64_t>(_mm_cvtsi128_si64(at4)); };
        auto high = [](__m128i at4) {
            return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(at4, at4)));
        };
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128i at4 = indices();
            const std::uint64_t i01 = low(at4), i23 = high(at4);
            const auto i0 = static_cast<std::uint32_t>(i01);
            if constexpr (Tiled)
                if (static_cast<std::ptrdiff_t>(i0) < last_)
                    _mm_prefetch(reinterpret_cast<const char*>(tex + i0 + ahead_), _MM_HINT_T0);
            to[i] = tex[i0];
            to[i + 1] = tex[i01 >> 32];
            to[i + 2] = tex[static_cast<std::uint32_t>(i23)];
            to[i + 3] = tex[i23 >> 32];
            u01 = _mm_add_epi64(u01, stepU_), u23 = _mm_add_epi64(u23, stepU_);
            v01 = _mm_add_epi64(v01, stepV_), v23 = _mm_add_epi64(v23, stepV_);
        }
        if (const int left = n - i; left > 0) {  // the last ones: only their texels are fetched
            const __m128i at4 = indices();
            const std::uint64_t i01 = low(at4);
            to[i] = tex[static_cast<std::uint32_t>(i01)];
            if (left > 1) to[i + 1] = tex[i01 >> 32];
            if (left > 2) to[i + 2] = tex[static_cast<std::uint32_t>(high(at4))];
        }
    }
    template <bool Tiled>
    std::ptrdiff_t At(int u, int v) const {
        if constexpr (Tiled)
            return static_cast<std::ptrdiff_t>(v >> 2) * tw_ * 4 + u * 4 + (v & 3);
        else
            return static_cast<std::ptrdiff_t>(v) * tw_ + u;
    }

    const Texel tx_, ty_;
    const bool tiled_;
    const std::uint32_t* const tex_;
    const int tw_, th_;
    int longestFixed_ = -1;  // the longest span stepped in fixed point
    double scale_ = 0;       // 2^32 / area
    __m128i laneU01_, laneU23_, laneV01_, laneV23_, stepU_, stepV_, whole_;
    std::ptrdiff_t ahead_ = 0, last_ = 0;
};
#else
// The index steps by a whole part, and by one more texel (or row) when a remainder carries.
class Sampler {
public:
    Sampler(const Texels& t, const Texel& tx, const Texel& ty) : t_(t), u_(tx), v_(ty) {}
    void operator()(std::int64_t row, int x, int n, std::uint32_t* to) const {
        const std::uint32_t* const tex = t_.pixels;
        const std::ptrdiff_t tw = t_.width;
        Dda tx, ty;
        tx.Start(u_.At(row, x), u_.stepX, u_.stepY, u_.d);
        ty.Start(v_.At(row, x), v_.stepX, v_.stepY, v_.d);
        std::ptrdiff_t index = static_cast<std::ptrdiff_t>(ty.q) * tw + tx.q;
        const std::ptrdiff_t whole = static_cast<std::ptrdiff_t>(ty.xq) * tw + tx.xq;
        int rx = tx.r, ry = ty.r;
        const int drx = tx.xr, dry = ty.xr, d = tx.d;
        for (int i = 0; i < n; ++i) {
            to[i] = tex[index];
            index += whole;
            rx += drx;
            ry += dry;
            if (rx >= d) rx -= d, index += 1;
            if (ry >= d) ry -= d, index += tw;
        }
    }

private:
    const Texels& t_;
    const Texel u_, v_;
};
#endif

// Whether texels x0..x1 of rows y0..y1 (inclusive, on the texture) all have one value.
bool OneValue(const Texels& t, int x0, int y0, int x1, int y1, std::uint32_t& value) {
    if (!t.runs) return false;
    const int need = x1 - x0 + 1;
    const std::ptrdiff_t w = t.width;
    value = t.pixels[y0 * w + x0];
    for (int y = y0; y <= y1; ++y)
        if (t.runs[y * w + x0] < need || t.pixels[y * w + x0] != value) return false;
    return true;
}

// SDL converts with a plain cast (towards zero), then shifts in the fraction bit; far-off
// coordinates would overflow its integer arithmetic, so those are not drawn here.
constexpr int kMaxCoordinate = 4096;
bool ToPoint(float x, float y, Point& p) {
    if (!(std::fabs(x) < kMaxCoordinate) || !(std::fabs(y) < kMaxCoordinate)) return false;
    p.x = static_cast<int>(x) * 2;
    p.y = static_cast<int>(y) * 2;
    return true;
}

}  // namespace

std::vector<std::uint32_t> Tiles(const Texels& t) {
    const std::ptrdiff_t w = t.width;
    std::vector<std::uint32_t> tiles(static_cast<size_t>(w) * static_cast<size_t>((t.height + 3) / 4) * 4);
    for (int y = 0; y < t.height; ++y) {
        const std::uint32_t* from = t.pixels + y * w;
        std::uint32_t* to = tiles.data() + (y >> 2) * w * 4 + (y & 3);
        for (std::ptrdiff_t x = 0; x < w; ++x) to[x * 4] = from[x];
    }
    return tiles;
}

std::vector<std::uint16_t> EqualRuns(const Texels& t) {
    std::vector<std::uint16_t> runs(static_cast<size_t>(t.width) * static_cast<size_t>(t.height));
    for (int y = 0; y < t.height; ++y) {
        const std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.width;
        std::uint16_t* out = runs.data() + static_cast<std::ptrdiff_t>(y) * t.width;
        for (int x = t.width - 1; x >= 0; --x)
            out[x] = x + 1 < t.width && row[x] == row[x + 1] && out[x + 1] < 0xFFFF
                         ? static_cast<std::uint16_t>(out[x + 1] + 1)
                         : std::uint16_t{1};
    }
    return runs;
}

// A triangle set up for drawing: its clipped box, edges and numerators at the box's corner.
// How a rectangle copy (a surface blit) treats its texels.
enum class Blit : unsigned char {
    None,      // not a copy: triangles and fills
    Replace,   // modulated (255 leaves a channel as it is), put in place
    Blend,     // SDL's x86 blend of unmodulated texels: each part shifted down apart
    Modulate,  // modulated, then blended with rounded-down divisions
};

struct Prepared {
    const Texels* texels = nullptr;
    bool blend = false, uniform = true, copy = false;
    Blit blit = Blit::None;
    bool viaSurface = false;  // a plain blended triangle: its colours blitted as Blit::Blend blits
    int srcDx = 0, srcDy = 0;  // a copy's texel for target pixel (x, y): (x + srcDx, y + srcDy)
    std::uint32_t shade = 0;
    PixelRect box;
    // A row lies above or below the middle corner, never through it (corners fall on even
    // coordinates, row centres on odd ones), so two edges bound it: the long edge, and the
    // upper short edge above the middle corner (rows before split), the lower one below it.
    // The third edge holds for every pixel between those two.
    Edge longEdge, upper, lower;
    int split = 0;
    bool full = false;  // a rectangle: every pixel of every row
    Dda cr, cg, cb, ca;
    Texel tx, ty;
    bool Writes() const { return !blend; }  // replaces every pixel it covers, whatever was there
};

namespace {

enum class Prep { Draw, Nothing, Unsupported };

Prep Prepare(const Target& target, const Texels* texels, bool blend, const RenderVertex& va, const RenderVertex& vb,
             const RenderVertex& vc, Prepared& p) {
    // SDL blends a plain triangle by filling it into a surface of its own and blitting that.
    const bool viaSurface = !texels && blend;
    if (viaSurface && !target.x86Blits) return Prep::Unsupported;
    Point d0, d1, d2;
    if (!ToPoint(va.x, va.y, d0) || !ToPoint(vb.x, vb.y, d1) || !ToPoint(vc.x, vc.y, d2)) return Prep::Unsupported;
    std::int64_t area = Cross(d0, d1, d2.x, d2.y);
    if (area == 0) return Prep::Nothing;  // flat: covers nothing

    const Color32 c0 = va.color, c1 = vb.color, c2 = vc.color;
    const bool uniform = c0 == c1 && c1 == c2;

    // Texel coordinates, cast towards zero; those on the far edge of the spanned texels are
    // pulled in by one, as SDL does.
    Point s0, s1, s2;
    if (texels) {
        const float tw = static_cast<float>(texels->width), th = static_cast<float>(texels->height);
        const float su[3] = {va.u * tw, vb.u * tw, vc.u * tw}, sv[3] = {va.v * th, vb.v * th, vc.v * th};
        for (int i = 0; i < 3; ++i)
            if (!(std::fabs(su[i]) < 1e8f) || !(std::fabs(sv[i]) < 1e8f)) return Prep::Unsupported;
        s0 = {static_cast<int>(su[0]), static_cast<int>(sv[0])};
        s1 = {static_cast<int>(su[1]), static_cast<int>(sv[1])};
        s2 = {static_cast<int>(su[2]), static_cast<int>(sv[2])};
        const int minX = std::min({s0.x, s1.x, s2.x}), maxX = std::max({s0.x, s1.x, s2.x});
        const int minY = std::min({s0.y, s1.y, s2.y}), maxY = std::max({s0.y, s1.y, s2.y});
        if (maxX > minX)
            for (Point* s : {&s0, &s1, &s2})
                if (s->x == maxX) --s->x;
        if (maxY > minY)
            for (Point* s : {&s0, &s1, &s2})
                if (s->y == maxY) --s->y;
        for (const Point* s : {&s0, &s1, &s2})
            if (s->x < 0 || s->y < 0 || s->x >= texels->width || s->y >= texels->height) return Prep::Unsupported;
    }

    // Bounding box in pixels (the span halved, as SDL computes it), clipped.
    const int fminX = std::min({d0.x, d1.x, d2.x}), fmaxX = std::max({d0.x, d1.x, d2.x});
    const int fminY = std::min({d0.y, d1.y, d2.y}), fmaxY = std::max({d0.y, d1.y, d2.y});
    PixelRect box{fminX >> 1, fminY >> 1, (fmaxX - fminX) >> 1, (fmaxY - fminY) >> 1};
    if (box.Empty()) return Prep::Nothing;
    box = box.Intersect({0, 0, target.width, target.height});
    if (box.Empty()) return Prep::Nothing;
    box = box.Intersect(target.clip);
    if (box.Empty()) return Prep::Nothing;

    const bool clockwise = area > 0;
    area = std::abs(area);
    // SDL keeps texel coordinate times area in an int: beyond that it would wrap.
    if (texels && (static_cast<std::int64_t>(s2.x) * area > INT32_MAX || static_cast<std::int64_t>(s2.y) * area > INT32_MAX))
        return Prep::Unsupported;

    std::int64_t step0 = static_cast<std::int64_t>(d1.y - d2.y) * 2;  // per pixel to the right
    std::int64_t step1 = static_cast<std::int64_t>(d2.y - d0.y) * 2;
    std::int64_t step2 = static_cast<std::int64_t>(d0.y - d1.y) * 2;
    std::int64_t row0 = static_cast<std::int64_t>(d2.x - d1.x) * 2;  // per row down
    std::int64_t row1 = static_cast<std::int64_t>(d0.x - d2.x) * 2;
    std::int64_t row2 = static_cast<std::int64_t>(d1.x - d0.x) * 2;
    const std::int64_t px = static_cast<std::int64_t>(box.x) * 2 + 1, py = static_cast<std::int64_t>(box.y) * 2 + 1;
    std::int64_t w0Row = Cross(d1, d2, px, py), w1Row = Cross(d2, d0, px, py), w2Row = Cross(d0, d1, px, py);
    if (!clockwise) {
        step0 = -step0, step1 = -step1, step2 = -step2;
        row0 = -row0, row1 = -row1, row2 = -row2;
        w0Row = -w0Row, w1Row = -w1Row, w2Row = -w2Row;
    }
    const std::int64_t bias0 = TopLeft(d1, d2, clockwise) ? 0 : -1;
    const std::int64_t bias1 = TopLeft(d2, d0, clockwise) ? 0 : -1;
    const std::int64_t bias2 = TopLeft(d0, d1, clockwise) ? 0 : -1;

    const std::int64_t s20x = s0.x - s2.x, s21x = s1.x - s2.x, s20y = s0.y - s2.y, s21y = s1.y - s2.y;
    const std::int64_t s2xArea = s2.x * area, s2yArea = s2.y * area;

    // A plain texel copy when nothing modulates or blends (SDL's fast path).
    const bool copy = texels && !blend && uniform && c0 == Color32{255, 255, 255, 255};
    p.texels = texels;
    p.blend = blend;
    p.viaSurface = viaSurface;
    p.uniform = uniform;
    p.copy = copy;
    p.shade = Pack(c0.a, c0.r, c0.g, c0.b);
    p.box = box;
    // Every texel the triangle samples lies between its corners' texels: where those are all
    // one colour, each pixel gets that colour modulated, blended as the spans blend it. So
    // it is a fill, nothing when clear, and replaces the pixels when opaque.
    std::uint32_t solid = 0;
    if (texels && uniform &&
        OneValue(*texels, std::min({s0.x, s1.x, s2.x}), std::min({s0.y, s1.y, s2.y}), std::max({s0.x, s1.x, s2.x}),
                 std::max({s0.y, s1.y, s2.y}), solid)) {
        const std::uint32_t m = p.shade;
        const std::uint32_t sa = Div255((solid >> 24) * (m >> 24));
        if (blend && sa == 0) return Prep::Nothing;
        p.shade = Pack(sa, Div255(((solid >> 16) & 0xFF) * ((m >> 16) & 0xFF)),
                       Div255(((solid >> 8) & 0xFF) * ((m >> 8) & 0xFF)), Div255((solid & 0xFF) * (m & 0xFF)));
        p.texels = nullptr;
        p.copy = false;
        p.blend = blend && sa != 255;
    }

    // Each edge bounds a row's pixels from one side: w + x * step + bias >= 0.
    // The edge opposite corner k is edge k.
    const std::int64_t value[3] = {w0Row + bias0, w1Row + bias1, w2Row + bias2};
    const std::int64_t stepOf[3] = {step0, step1, step2}, rowOf[3] = {row0, row1, row2};
    const int ys[3] = {d0.y, d1.y, d2.y};
    int top = 0, bottom = 0;
    for (int k = 1; k < 3; ++k) {
        if (ys[k] < ys[top]) top = k;
        if (ys[k] >= ys[bottom]) bottom = k;
    }
    const int middle = 3 - top - bottom;
    p.split = static_cast<int>(std::clamp<std::int64_t>(ys[middle] / 2 - box.y, 0, box.h));
    p.longEdge.Start(value[middle], stepOf[middle], rowOf[middle], box.w);
    p.upper.Start(value[bottom], stepOf[bottom], rowOf[bottom], box.w);
    p.lower.Start(value[top] + p.split * rowOf[top], stepOf[top], rowOf[top], box.w);
    // Texel and colour numerators over area, followed along the rows' first pixels.
    const int d = static_cast<int>(area);
    Dda &cr = p.cr, &cg = p.cg, &cb = p.cb, &ca = p.ca;
    if (texels) {
        p.tx = {w0Row * s20x + w1Row * s21x + s2xArea, step0 * s20x + step1 * s21x, row0 * s20x + row1 * s21x, d};
        p.ty = {w0Row * s20y + w1Row * s21y + s2yArea, step0 * s20y + step1 * s21y, row0 * s20y + row1 * s21y, d};
        p.tx.rcp = p.ty.rcp = 1.0 / d;
    }
    if (!uniform) {
        auto start = [&](Dda& c, std::int64_t a, std::int64_t b, std::int64_t cc) {
            c.Start(w0Row * a + w1Row * b + w2Row * cc, step0 * a + step1 * b + step2 * cc,
                    row0 * a + row1 * b + row2 * cc, d);
        };
        start(cr, c0.r, c1.r, c2.r);
        start(cg, c0.g, c1.g, c2.g);
        start(cb, c0.b, c1.b, c2.b);
        start(ca, c0.a, c1.a, c2.a);
    }
    return Prep::Draw;
}

// Rows from..to-1 between two edges, stepping both after each row. One bounds the row on the
// left (its step is positive), the other on the right; their quotients move without
// branches, kept in registers.
template <class Fn>
inline void Between(Edge& e, Edge& f, int from, int to, int w, Fn& fn) {
    Edge& l = e.sign > 0 ? e : f;
    Edge& r = e.sign > 0 ? f : e;
    if (l.sign <= 0 || r.sign >= 0) {  // not one on each side: as the edges bound it
        for (int y = from; y < to; ++y) {
            fn(y, std::max(e.lo, f.lo), std::min(e.hi, f.hi));
            e.NextRow(w), f.NextRow(w);
        }
        return;
    }
    std::int64_t lq = l.q, lr = l.r, rq = r.q, rr = r.r;
    const std::int64_t la = l.a, lb = l.b, ld = l.d, ra = r.a, rb = r.b, rd = r.d;
    for (int y = from; y < to; ++y) {
        const int lo = static_cast<int>(std::clamp<std::int64_t>(lq, 0, w));
        const int hi = static_cast<int>(std::clamp<std::int64_t>(rq, -1, w - 1));
        fn(y, lo, hi);
        // The left bound's remainder goes down by lb, borrowing from the quotient; the right
        // one's goes up by rb, carrying into it.
        lq += la, lr -= lb;
        const std::int64_t borrow = lr >> 63;
        lr += ld & borrow, lq -= borrow;
        rq += ra, rr += rb;
        const std::int64_t under = (rr - rd) >> 63;  // -1 while rr < rd
        rr -= rd & ~under, rq += 1 + under;
    }
    l.q = lq, l.r = lr, r.q = rq, r.r = rr;
    l.Bound(w), r.Bound(w);
}

// The rows' spans: fn(y, lo, hi) for each row, y and x relative to the box (lo > hi: none).
template <class Fn>
void Rows(Prepared& p, Fn&& fn) {
    const int w = p.box.w, h = p.box.h;
    if (p.full) {
        for (int y = 0; y < h; ++y) fn(y, 0, w - 1);
        return;
    }
    Between(p.longEdge, p.upper, 0, p.split, w, fn);
    Between(p.longEdge, p.lower, p.split, h, w, fn);
}

// SDL's x86 blend of unmodulated texels: each part times its share shifted down apart (so
// full alpha does not quite keep the colour, and the alpha part is a * 255 >> 8), except
// that clear texels leave the pixel and opaque ones replace it.
void X86Blend(std::uint32_t* out, const std::uint32_t* src, int n) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi16(255);
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (; i + 4 <= n; i += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i ta = _mm_and_si128(t, alphaMask);
        const __m128i clear = _mm_cmpeq_epi32(ta, zero), opaque = _mm_cmpeq_epi32(ta, alphaMask);
        const int clearBits = _mm_movemask_epi8(clear), opaqueBits = _mm_movemask_epi8(opaque);
        if (clearBits == 0xFFFF) continue;
        if (opaqueBits == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), t);
            continue;
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        auto half = [&](__m128i t16, __m128i d16) {
            const __m128i a = AlphaOf(t16);
            const __m128i factor = _mm_or_si128(_mm_andnot_si128(alphaLanes, a), _mm_and_si128(alphaLanes, ones));
            return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(t16, factor), 8),
                                 _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(ones, a)), 8));
        };
        __m128i r = _mm_packus_epi16(half(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(d, zero)),
                                     half(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(d, zero)));
        r = _mm_or_si128(_mm_and_si128(opaque, t), _mm_andnot_si128(opaque, r));
        r = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), r);
    }
#endif
    for (; i < n; ++i) {
        const std::uint32_t t = src[i], a = t >> 24;
        if (a == 0) continue;
        if (a == 255) {
            out[i] = t;
            continue;
        }
        const std::uint32_t d = out[i], keep = 255 - a;
        out[i] = Pack((((t >> 24) * 255) >> 8) + (((d >> 24) * keep) >> 8),
                      ((((t >> 16) & 0xFF) * a) >> 8) + ((((d >> 16) & 0xFF) * keep) >> 8),
                      ((((t >> 8) & 0xFF) * a) >> 8) + ((((d >> 8) & 0xFF) * keep) >> 8),
                      (((t & 0xFF) * a) >> 8) + (((d & 0xFF) * keep) >> 8));
    }
}

// A blit's row, as SDL's surface blits between 32-bit ARGB surfaces work it out. Its
// modulated blits round as the spans do (a channel times 255 is kept whole by Div255), so
// they are spans.
void CopySpan(std::uint32_t* out, const std::uint32_t* src, int n, Blit mode, std::uint32_t mod) {
    switch (mode) {
        case Blit::None: return;
        case Blit::Replace:
            if (mod == 0xFFFFFFFFu)
                std::copy(src, src + n, out);
            else
                Span(out, src, n, mod, nullptr, false);
            return;
        case Blit::Blend: X86Blend(out, src, n); return;
        case Blit::Modulate: Span(out, src, n, mod, nullptr, true); return;
    }
}

// Draws a prepared triangle's pixels row by row: rows in order, and on a row runs from left
// to right (the colour numerators follow them).
class Painter {
public:
    Painter(Prepared& p, const Target& target) : p_(p), target_(target) {
        if (p.texels && p.blit == Blit::None) sampler_.emplace(*p.texels, p.tx, p.ty);
        thread_local std::vector<std::uint32_t> gathered, shades;
        if (static_cast<int>(gathered.size()) < p.box.w) gathered.resize(static_cast<size_t>(p.box.w));
        if (static_cast<int>(shades.size()) < p.box.w) shades.resize(static_cast<size_t>(p.box.w));
        gathered_ = gathered.data();
        shades_ = shades.data();
    }
    // Pixels lo..hi of row y, relative to the box, where the colours vary from corner to
    // corner or a plain triangle is blitted: rows in order, and on a row runs from left to
    // right (the colour numerators follow them).
    void Varying(int y, int lo, int hi) {
        Prepared& p = p_;
        if (!p.uniform) {
            for (; lastY_ < y; ++lastY_) p.cr.StepY(), p.cg.StepY(), p.cb.StepY(), p.ca.StepY();
            const int k = lo - at_;
            p.cr.Move(k), p.cg.Move(k), p.cb.Move(k), p.ca.Move(k);
        }
        at_ = lo;
        const int n = hi - lo + 1;
        std::uint32_t* out = target_.pixels + static_cast<std::ptrdiff_t>(p.box.y + y) * target_.pitch + p.box.x + lo;
        if (p.uniform) {
            std::fill(shades_, shades_ + n, p.shade);
        } else {
            Dda r = p.cr, g = p.cg, b = p.cb, a = p.ca;
            for (int i = 0; i < n; ++i) {
                shades_[i] = Pack(static_cast<std::uint32_t>(a.q), static_cast<std::uint32_t>(r.q),
                                  static_cast<std::uint32_t>(g.q), static_cast<std::uint32_t>(b.q));
                r.StepX(), g.StepX(), b.StepX(), a.StepX();
            }
        }
        if (!p.texels) {
            if (p.viaSurface)
                CopySpan(out, shades_, n, Blit::Blend, 0xFFFFFFFFu);
            else
                std::copy(shades_, shades_ + n, out);
            return;
        }
        (*sampler_)(y, lo, n, gathered_);
        Span(out, gathered_, n, p.shade, shades_, p.blend);
    }

    // Every piece of a range in order ({y, lo, hi} each): what a piece needs is worked out
    // once for all of them where the colour is one.
    template <class Piece>
    void RunAll(const Piece* piece, const Piece* end) {
        Prepared& p = p_;
        const std::ptrdiff_t pitch = target_.pitch;
        std::uint32_t* const base = target_.pixels + static_cast<std::ptrdiff_t>(p.box.y) * pitch + p.box.x;
        if (p.blit != Blit::None) {
            const std::ptrdiff_t tw = p.texels->width;
            const std::uint32_t* const from = p.texels->pixels + (p.box.y + p.srcDy) * tw + p.box.x + p.srcDx;
            for (; piece != end; ++piece)
                CopySpan(base + piece->y * pitch + piece->lo, from + piece->y * tw + piece->lo, piece->hi - piece->lo + 1,
                         p.blit, p.shade);
            return;
        }
        if (!p.uniform || p.viaSurface) {
            for (; piece != end; ++piece) Varying(piece->y, piece->lo, piece->hi);
            return;
        }
        if (!p.texels) {
            for (; piece != end; ++piece) {
                std::uint32_t* out = base + piece->y * pitch + piece->lo;
                if (p.blend)
                    BlendFill(out, piece->hi - piece->lo + 1, p.shade);
                else
                    std::fill(out, out + (piece->hi - piece->lo + 1), p.shade);
            }
            return;
        }
        const Sampler& sample = *sampler_;
        for (; piece != end; ++piece) {
            std::uint32_t* out = base + piece->y * pitch + piece->lo;
            const int n = piece->hi - piece->lo + 1;
            if (p.copy) {
                sample(piece->y, piece->lo, n, out);
            } else {
                sample(piece->y, piece->lo, n, gathered_);
                Span(out, gathered_, n, p.shade, nullptr, p.blend);
            }
        }
    }

private:
    Prepared& p_;
    const Target& target_;
    std::optional<Sampler> sampler_;
    std::uint32_t* gathered_ = nullptr;
    std::uint32_t* shades_ = nullptr;
    int at_ = 0;     // the column the colour numerators are at
    int lastY_ = 0;  // the row they are at
};

void Rasterize(Prepared p, const Target& target) {
    struct Piece {
        int y, lo, hi;
    };
    thread_local std::vector<Piece> pieces;
    pieces.clear();
    Prepared edges = p;
    Rows(edges, [&](int y, int lo, int hi) {
        if (lo <= hi) pieces.push_back({y, lo, hi});
    });
    Painter(p, target).RunAll(pieces.data(), pieces.data() + pieces.size());
}

}  // namespace

bool DrawTriangle(const Target& target, const Texels* texels, bool blend, const RenderVertex& va,
                  const RenderVertex& vb, const RenderVertex& vc) {
    Prepared p;
    switch (Prepare(target, texels, blend, va, vb, vc, p)) {
        case Prep::Unsupported: return false;
        case Prep::Nothing: return true;
        case Prep::Draw: break;
    }
    Rasterize(p, target);
    return true;
}

// Items kept at most before a flush.
constexpr size_t kMaxItems = 0x7FFF;

bool Batch::Add(const Target& target, const Texels* texels, bool blend, const RenderVertex& a, const RenderVertex& b,
                const RenderVertex& c) {
    if (items_.size() + 1 >= kMaxItems) Flush(target);
    Prepared& p = items_.emplace_back();
    switch (Prepare(target, texels, blend, a, b, c, p)) {
        case Prep::Unsupported: items_.pop_back(); return false;
        case Prep::Nothing: items_.pop_back(); return true;
        case Prep::Draw: break;
    }
    return true;
}

bool Batch::AddRect(const Target& target, const PixelRect& rect, Color32 color, bool blend) {
    if (items_.size() + 1 >= kMaxItems) Flush(target);
    // SDL fills at least one pixel each way.
    PixelRect box{rect.x, rect.y, std::max(rect.w, 1), std::max(rect.h, 1)};
    box = box.Intersect({0, 0, target.width, target.height}).Intersect(target.clip);
    if (box.Empty()) return true;
    Prepared& p = items_.emplace_back();
    p.blend = blend;
    p.shade = Pack(color.a, color.r, color.g, color.b);
    p.box = box;
    p.full = true;
    return true;
}

bool Batch::AddCopy(const Target& target, const Texels& texels, const PixelRect& src, int dstX, int dstY, Color32 mod,
                    bool blend) {
    if (items_.size() + 1 >= kMaxItems) Flush(target);
    // SDL scales a copy whose source it has to cut to the texture: not drawn here.
    if (!target.x86Blits || src.Empty() || src.x < 0 || src.y < 0 || src.x + src.w > texels.width || src.y + src.h > texels.height)
        return false;
    // Clipped as SDL clips a blit; its size is the source's.
    int sx = src.x, sy = src.y, w = src.w, h = src.h, dx = dstX, dy = dstY;
    const PixelRect clip = target.clip.Intersect({0, 0, target.width, target.height});
    if (int cut = clip.x - dx; cut > 0) w -= cut, dx += cut, sx += cut;
    if (int cut = dx + w - clip.x - clip.w; cut > 0) w -= cut;
    if (int cut = clip.y - dy; cut > 0) h -= cut, dy += cut, sy += cut;
    if (int cut = dy + h - clip.y - clip.h; cut > 0) h -= cut;
    if (w <= 0 || h <= 0) return true;
    Prepared& p = items_.emplace_back();
    p.texels = &texels;
    p.shade = Pack(mod.a, mod.r, mod.g, mod.b);
    const bool plain = p.shade == 0xFFFFFFFFu;
    p.blit = !blend ? Blit::Replace : plain ? Blit::Blend : Blit::Modulate;
    p.blend = blend;
    p.box = {dx, dy, w, h};
    p.srcDx = sx - dx;
    p.srcDy = sy - dy;
    p.full = true;
    return true;
}

Batch::Batch() = default;
Batch::~Batch() = default;
bool Batch::empty() const { return items_.empty(); }

template <bool Writes>
void Batch::Cover(Prepared& p) {
    const int bx = p.box.x, by = p.box.y;
    // At most one piece more than a row has covered runs.
    const size_t need = pieceCount_ + static_cast<size_t>(p.box.h) * (kCoverRuns + 1);
    if (need > pieceCapacity_) {
        const size_t capacity = std::max(need, pieceCapacity_ * 2);
        auto grown = std::make_unique<Piece[]>(capacity);
        std::copy(pieces_.get(), pieces_.get() + pieceCount_, grown.get());
        pieces_ = std::move(grown);
        pieceCapacity_ = capacity;
    }
    Piece* out = pieces_.get() + pieceCount_;
    Run* const cover = cover_.data();
    std::uint8_t* const counts = coverCount_.data();
    // Hidden whole, and adding nothing covered, when one run covers each row of its box
    // across: then its edges need no walking.
    const int right = bx + p.box.w - 1;
    bool hidden = true;
    for (int row = by; row < by + p.box.h && hidden; ++row) {
        const Run* runs = cover + static_cast<std::ptrdiff_t>(row) * kCoverRuns;
        const int count = counts[row];
        int k = 0;
        while (k < count && runs[k].b < bx) ++k;
        hidden = k < count && runs[k].a <= bx && runs[k].b >= right;
    }
    if (hidden) return;
    Rows(p, [&](int y, int lo, int hi) __attribute__((always_inline)) {
        if (lo > hi) return;
        const int row = by + y;
        Run* runs = cover + static_cast<std::ptrdiff_t>(row) * kCoverRuns;
        int count = counts[row];
        const int a = bx + lo, b = bx + hi;
        if (count == 0) {  // nothing later on this row
            *out++ = {y, lo, hi};
            if (Writes) {
                runs[0] = {a, b};
                counts[row] = 1;
                coveredRows_.push_back(row);
            }
            return;
        }
        // The shown parts: between the covered runs that overlap a..b.
        int k = 0;
        while (k < count && runs[k].b < a) ++k;
        if (k < count && runs[k].a <= a && runs[k].b >= b) return;  // hidden whole, already covered
        const int first = k;
        int x = a;
        for (; k < count && runs[k].a <= b; ++k) {
            if (runs[k].a > x) *out++ = {y, x - bx, runs[k].a - 1 - bx};
            x = std::max(x, runs[k].b + 1);
        }
        if (x <= b) *out++ = {y, x - bx, hi};
        if (!Writes) return;
        // a..b joins the runs it overlaps or touches.
        int from = first;
        if (from > 0 && runs[from - 1].b + 1 >= a) --from;
        int to = from;
        Run joined{a, b};
        while (to < count && runs[to].a <= b + 1) {
            joined.a = std::min(joined.a, runs[to].a);
            joined.b = std::max(joined.b, runs[to].b);
            ++to;
        }
        if (from == to) {
            if (count == kCoverRuns) return;  // no room: the pixels below are drawn, then replaced
            std::copy_backward(runs + from, runs + count, runs + count + 1);
            runs[from] = joined;
            counts[row] = static_cast<std::uint8_t>(count + 1);
        } else {
            runs[from] = joined;
            std::copy(runs + to, runs + count, runs + from + 1);
            counts[row] = static_cast<std::uint8_t>(count - (to - from - 1));
        }
    });
    pieceCount_ = static_cast<size_t>(out - pieces_.get());
}

void Batch::Flush(const Target& target) {
    if (items_.empty()) return;
    const size_t n = items_.size();
    // Back to front: each item's pixels less those that later replacing items draw, which
    // each replacing item then adds to the covered runs of its rows. The items' edges are
    // used up doing so.
    const size_t height = static_cast<size_t>(target.height);
    if (coverCount_.size() < height) {
        coverCount_.assign(height, 0);
        cover_.resize(height * kCoverRuns);
    }
    pieceCount_ = 0;
    ranges_.assign(n, {0, 0});
    for (size_t j = n; j-- > 0;) {
        Prepared& p = items_[j];
        const size_t at = pieceCount_;
        if (p.Writes())
            Cover<true>(p);
        else
            Cover<false>(p);
        ranges_[j] = {at, pieceCount_ - at};
    }
    for (int y : coveredRows_) coverCount_[static_cast<size_t>(y)] = 0;
    coveredRows_.clear();
    // Front to back order of drawing: first to last.
    for (size_t j = 0; j < n; ++j) {
        const auto [at, count] = ranges_[j];
        if (count == 0) continue;
        Painter painter(items_[j], target);
        painter.RunAll(pieces_.get() + at, pieces_.get() + at + count);
    }
    items_.clear();
}

}  // namespace engine::raster
