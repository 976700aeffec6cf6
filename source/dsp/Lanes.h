#pragma once

// The engine's output is fixed to the bit; fast-math would let the compiler reorder and
// approximate its arithmetic.
#if defined(__FAST_MATH__)
 #error "the engine must be compiled without -ffast-math"
#endif

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <emmintrin.h>
 #define VANTOREL_LANES_SSE2 1
#else
 #include <cstring>
 #define VANTOREL_LANES_SSE2 0
#endif

/** Four floats processed side by side: the two channels of a frame, or the two channels of
    two consecutive frames. Every operation acts on each lane exactly as the same scalar
    operation would (IEEE single precision, nothing fused or reordered), so a result does
    not depend on which lane, or whether a lane at all, carried the computation.

    SSE2 is the baseline of every x86-64 processor; elsewhere plain floats stand in. */
namespace lanes
{
#if VANTOREL_LANES_SSE2
    using Vec = __m128;

    inline Vec zero() noexcept { return _mm_setzero_ps(); }
    inline Vec splat (float x) noexcept { return _mm_set1_ps (x); }

    inline Vec load4 (const float* p) noexcept { return _mm_loadu_ps (p); }
    inline void store4 (float* p, Vec v) noexcept { _mm_storeu_ps (p, v); }

    /** From an address that is a multiple of 16 bytes. */
    inline Vec loadAligned4 (const float* p) noexcept { return _mm_load_ps (p); }

    /** Lanes 0 and 1 from p[0] and p[1]; lanes 2 and 3 are 0. */
    inline Vec load2 (const float* p) noexcept { return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)); }
    inline void store2 (float* p, Vec v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }

    /** Lanes 2 and 3 to p[0] and p[1]. */
    inline void store2High (float* p, Vec v) noexcept { _mm_storeh_pi (reinterpret_cast<__m64*> (p), v); }

    inline Vec load1 (const float* p) noexcept { return _mm_load_ss (p); }
    inline void store1 (float* p, Vec v) noexcept { _mm_store_ss (p, v); }

    /** Lane 0 from *a, lane 1 from *b. */
    inline Vec pair (const float* a, const float* b) noexcept { return _mm_unpacklo_ps (_mm_load_ss (a), _mm_load_ss (b)); }

    /** Lane 0 to *a, lane 1 to *b. */
    inline void storePair (float* a, float* b, Vec v) noexcept
    {
        _mm_store_ss (a, v);
        _mm_store_ss (b, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    inline Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
    inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
    inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }

    /** a > b ? a : b in each lane (b where either is not a number). */
    inline Vec max (Vec a, Vec b) noexcept { return _mm_max_ps (a, b); }

    /** a < b ? a : b in each lane (b where either is not a number). */
    inline Vec min (Vec a, Vec b) noexcept { return _mm_min_ps (a, b); }

    /** Where a lane of mask has all bits set, a; where it is 0, b. */
    inline Vec select (Vec mask, Vec a, Vec b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

    inline Vec lessOrEqual (Vec a, Vec b) noexcept { return _mm_cmple_ps (a, b); }
    inline Vec less (Vec a, Vec b) noexcept { return _mm_cmplt_ps (a, b); }
    inline Vec greater (Vec a, Vec b) noexcept { return _mm_cmpgt_ps (a, b); }
    inline Vec magnitude (Vec a) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), a); }

    /** (a0, a1, b0, b1) */
    inline Vec lowHalves (Vec a, Vec b) noexcept { return _mm_movelh_ps (a, b); }

    /** (a2, a3, b2, b3) */
    inline Vec highHalves (Vec a, Vec b) noexcept { return _mm_movehl_ps (b, a); }

    /** (a0, b0, a1, b1) */
    inline Vec interleaveLow (Vec a, Vec b) noexcept { return _mm_unpacklo_ps (a, b); }

    /** (a2, b2, a3, b3) */
    inline Vec interleaveHigh (Vec a, Vec b) noexcept { return _mm_unpackhi_ps (a, b); }

    /** Lane 1 in every lane. */
    inline Vec laneOne (Vec a) noexcept { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (1, 1, 1, 1)); }

    /** (a0, a2, a1, a3) */
    inline Vec evensThenOdds (Vec a) noexcept { return _mm_shuffle_ps (a, a, _MM_SHUFFLE (3, 1, 2, 0)); }
#else
    struct Vec
    {
        float v[4];
    };

    inline Vec zero() noexcept { return { { 0.0f, 0.0f, 0.0f, 0.0f } }; }
    inline Vec splat (float x) noexcept { return { { x, x, x, x } }; }

    inline Vec load4 (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    inline void store4 (float* p, Vec v) noexcept { std::memcpy (p, v.v, sizeof (v.v)); }
    inline Vec loadAligned4 (const float* p) noexcept { return load4 (p); }
    inline Vec load2 (const float* p) noexcept { return { { p[0], p[1], 0.0f, 0.0f } }; }
    inline void store2 (float* p, Vec v) noexcept { p[0] = v.v[0]; p[1] = v.v[1]; }
    inline void store2High (float* p, Vec v) noexcept { p[0] = v.v[2]; p[1] = v.v[3]; }
    inline Vec load1 (const float* p) noexcept { return { { p[0], 0.0f, 0.0f, 0.0f } }; }
    inline void store1 (float* p, Vec v) noexcept { p[0] = v.v[0]; }
    inline Vec pair (const float* a, const float* b) noexcept { return { { *a, *b, 0.0f, 0.0f } }; }
    inline void storePair (float* a, float* b, Vec v) noexcept { *a = v.v[0]; *b = v.v[1]; }

    template <typename Op>
    inline Vec each (Vec a, Vec b, Op op) noexcept
    {
        Vec r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = op (a.v[i], b.v[i]);
        return r;
    }

    inline float maskOf (bool b) noexcept
    {
        const unsigned int bits = b ? 0xffffffffu : 0u;
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    inline unsigned int bitsOf (float f) noexcept
    {
        unsigned int bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }

    inline float ofBits (unsigned int bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    inline Vec add (Vec a, Vec b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
    inline Vec sub (Vec a, Vec b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
    inline Vec mul (Vec a, Vec b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }
    inline Vec max (Vec a, Vec b) noexcept { return each (a, b, [] (float x, float y) { return x > y ? x : y; }); }
    inline Vec min (Vec a, Vec b) noexcept { return each (a, b, [] (float x, float y) { return x < y ? x : y; }); }
    inline Vec lessOrEqual (Vec a, Vec b) noexcept { return each (a, b, [] (float x, float y) { return maskOf (x <= y); }); }
    inline Vec less (Vec a, Vec b) noexcept { return each (a, b, [] (float x, float y) { return maskOf (x < y); }); }
    inline Vec greater (Vec a, Vec b) noexcept { return each (a, b, [] (float x, float y) { return maskOf (x > y); }); }

    inline Vec select (Vec mask, Vec a, Vec b) noexcept
    {
        Vec r;
        for (int i = 0; i < 4; ++i)
            r.v[i] = ofBits ((bitsOf (mask.v[i]) & bitsOf (a.v[i])) | (~bitsOf (mask.v[i]) & bitsOf (b.v[i])));
        return r;
    }

    inline Vec magnitude (Vec a) noexcept
    {
        for (auto& x : a.v)
            x = ofBits (bitsOf (x) & 0x7fffffffu);
        return a;
    }

    inline Vec lowHalves (Vec a, Vec b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
    inline Vec highHalves (Vec a, Vec b) noexcept { return { { a.v[2], a.v[3], b.v[2], b.v[3] } }; }
    inline Vec interleaveLow (Vec a, Vec b) noexcept { return { { a.v[0], b.v[0], a.v[1], b.v[1] } }; }
    inline Vec interleaveHigh (Vec a, Vec b) noexcept { return { { a.v[2], b.v[2], a.v[3], b.v[3] } }; }
    inline Vec evensThenOdds (Vec a) noexcept { return { { a.v[0], a.v[2], a.v[1], a.v[3] } }; }
    inline Vec laneOne (Vec a) noexcept { return splat (a.v[1]); }
#endif
} // namespace lanes
