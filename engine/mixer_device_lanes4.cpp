// The four-wide loops, on the compilers' portable vector types (SSE on x86,
// NEON on ARM), or plain loops where the compiler has none: every processor's
// fallback, and what the wider loops are held to.
#include <algorithm>
#include <cstring>

#include "engine/mixer_device_vector.h"

namespace rd::mix {

#ifdef RD_VECTOR
#if defined(__aarch64__)
// Resamples runs of a mono clip into the left and right sums, and takes the DC out of those sums,
// four lanes to a vector. A mono run goes in whole passes of 8 or 16 frames; mixMonoInside<4>()
// then carries on from the pos, step and first written back to the run. The mono loops have a
// shorter branch for levels that stand still, with gain, envelope and sample scale multiplied into
// one factor a side. Where the device gathers the taps itself, interpolate() fills a buffer that
// accumulate() adds in, or mixMonoTaps() does the work of both.
void mixMonoLanes4(MonoRun& run) {
    // Software pipelined for an in-order core, which issues strictly in
    // order and whose vector unit takes about four cycles before a result can
    // be used: a pass of two groups of four frames reads the next pass's taps
    // while it takes the cubic and the sums of the taps the pass before read.
    // The steady passes are written out in the order such a core issues them
    // best (compilers schedule for cores that reorder): a vector operation
    // every cycle, the loads, the address sums and the loop's own beside
    // them (bench/schedule_lanes4.py writes them out; bench/inorder_model.py
    // shows what each loop costs such a core). They are the same operations,
    // in the same order for each sum, as mixMonoInside<4>(), which takes the
    // frames left over.
    constexpr int kGroups = 2, kStep = 4 * kGroups;
    const std::int16_t* d = run.clip;
    const std::int64_t dstep = run.stepDelta;
    const float scale = run.scale;
    float* l = run.left;
    float* r = run.right;
    const float gl = run.gainLeft.start, dl = run.gainLeft.delta;
    const float gr = run.gainRight.start, dr = run.gainRight.delta;
    const float e = run.envelope.start, de = run.envelope.delta;
    // Whole passes only: with first 0 and count 30 there are 3 passes, steps is 24, and the 6
    // frames after it are left over.
    const int first = run.first, passes = (run.count - first) / kStep, steps = first + passes * kStep;
    const u4 lanes = {0, 1, 2, 3}, triangle = {0, 0, 1, 3};
    // Only the low halves matter for fractions, and unsigned wrapping keeps them right for
    // backward steps too: a step of -0.25 is 0xC0000000 here, and added to a fraction of
    // 0x80000000 (0.5) it wraps to 0x40000000 (0.25).
    const auto s32 = static_cast<std::uint32_t>(run.step), d32 = static_cast<std::uint32_t>(dstep);
    // Frame k stands at pos + k * step + k(k-1)/2 * stepDelta, because the step grows after each
    // frame; triangle holds k(k-1)/2 for the four lanes.
    u4 frac = static_cast<std::uint32_t>(run.pos) + lanes * s32 + triangle * d32;
    // What takes each lane four frames on. Frame k + 4 less frame k is 4 * step + (4k + 6) *
    // stepDelta, so the lanes differ by 4 * stepDelta.
    u4 move = 4 * s32 + 6 * d32 + lanes * (4 * d32);
    // The move itself grows from one group to the next: putting k + 4 for k in (4k + 6) adds 16.
    const std::uint32_t moveMore = 16 * d32;
    const u4 more = {moveMore, moveMore, moveMore, moveMore};
    // The first tap's place, one frame before the position: the taps' index.
    std::int64_t at = run.pos - (std::int64_t{1} << 32), by = run.step;
    if (passes > 0) {
        // The first pass's taps and the tops of its fractions.
        TapPairs4 pairs[kGroups];
        i4 tops[kGroups];
        // `at` runs one frame behind the position, so 193 samples from it is 192 from the
        // position.
        __builtin_prefetch(d + (at >> 32) + 193);  // as mixMonoInside() asks ahead
        std::int64_t w[4 * kGroups];
#pragma GCC unroll 8
        // All eight words are read in frame order before any is used, as each read depends on the
        // place the one before left behind.
        for (auto& word : w) {
            // One 8-byte load takes a frame's four 16-bit taps, by memcpy because the place is
            // aligned to 2 bytes at best. A position of 10.75 has `at` at 9.75, so samples 9, 10,
            // 11 and 12 are read.
            std::memcpy(&word, d + (at >> 32), sizeof word);
            // The place moves by the old step before the step changes, which is the order that
            // triangle assumes. The whole frames come from these 64-bit sums and the fractions
            // from the 32-bit vectors, so the two must advance alike or taps and fractions part
            // company.
            at += by;
            by += dstep;
        }
#pragma GCC unroll 2
        for (int j = 0; j < kGroups; ++j) {
            pairs[j] = pairs4(i64x2{w[4 * j], w[4 * j + 1]}, i64x2{w[4 * j + 2], w[4 * j + 3]});
            // The top 24 bits of the fraction fit a float exactly and are never negative as a
            // signed lane: 0x80000000 becomes 8388608, which is 0.5 once divided by 2^24.
            tops[j] = (i4)(frac >> 8);
            // The fractions move before the move grows; the other way round, each group would land
            // 16 * stepDelta too far on.
            frac += move;
            move += more;
        }
        // The asm advances these two by 32 bytes a side on each pass, so afterwards they point at
        // the last pass's eight frames.
        float* lp = l + first;
        float* rp = r + first;
        // One pass is kept back. Each asm pass reads the taps of the pass after it, so running it
        // for the last one would read taps past the frames counted in steps. With a single pass n
        // is 0, and the asm must be skipped because it tests its count only at the bottom.
        std::int64_t n = passes - 1;
        // What the steady passes keep in v0 up: the carried values first,
        // then the constants; the carried ones come back for the last pass.
        f4 state[16];
        auto resampled = [](const Taps4& x, i4 top) __attribute__((always_inline)) {
            // The asm writes this cubic out: x0 + t/2 * ((x1 - xm1) + t * ((2 xm1 - 5 x0 + 4 x1 -
            // x2) + t * (3 (x0 - x1) + x2 - xm1))). Taps 0, 100, 200, 300 at t = 0.5 give 100 +
            // 0.25 * 200 = 150. Its multiplies and adds stay separate instructions, since a fused
            // one rounds once instead of twice and could change the last bit of a sum.
            const Fraction4 t = fractionTop(top);
            return cubicHalf(x.xm1, x.x0, x.x1, x.x2, t.f, t.half);
        };
        if (dl == 0 && dr == 0 && de == 0) {
            // With nothing ramping, one product a side stands for the whole level: a gain of 0.5
            // under an envelope of 0.5 leaves a quarter of scale.
            const float cl = gl * e * scale, cr = gr * e * scale;
            // Each group's taps widened and its fractions' tops (v0 to v9),
            // the fractions and their moves, {5, 4, 3, cl}, {cr}, the moves' moves.
            for (int j = 0; j < kGroups; ++j) {
                // Five slots a group, in the order the asm expects: group 0 in v0 to v4 and group
                // 1 in v5 to v9. The asm addresses the array by fixed byte offsets, 16 a slot, so
                // moving a slot means changing its loads and stores as well.
                const Taps4 x = widen4(pairs[j]);
                state[5 * j + 0] = x.xm1;
                state[5 * j + 1] = x.x0;
                state[5 * j + 2] = x.x1;
                state[5 * j + 3] = x.x2;
                // A cast between vector types keeps the bits, so the integers pass through this
                // float array unchanged and the asm converts them itself.
                state[5 * j + 4] = (f4)tops[j];
            }
            // These already belong to the pass after the one held in slots 0 to 9. The asm moves
            // them on in registers and does not store them back, as nothing after the loop needs
            // them.
            state[10] = (f4)frac;
            state[11] = (f4)move;
            // The asm multiplies by single lanes of this vector: s[0] is the 5, s[1] the 4, s[2]
            // the 3 and s[3] the left level. Their order is therefore fixed.
            state[12] = f4{5.0f, 4.0f, 3.0f, cl};
            state[13] = f4{cr, 0, 0, 0};
            state[14] = (f4)more;
            if (n > 0)
                asm volatile(
                    "ldp q0, q1, [%[s]]\n"
                    "ldp q2, q3, [%[s], #32]\n"
                    "ldp q4, q5, [%[s], #64]\n"
                    "ldp q6, q7, [%[s], #96]\n"
                    "ldp q8, q9, [%[s], #128]\n"
                    "ldp q10, q11, [%[s], #160]\n"
                    "ldp q12, q13, [%[s], #192]\n"
                    "ldr q14, [%[s], #224]\n"
                    "1:\n"
                    "fsub v15.4s, v1.4s, v2.4s\n"
                    "asr x9, %[at], #32\n"
                    "fsub v16.4s, v6.4s, v7.4s\n"
                    "asr x10, %[at], #32\n"
                    "fadd v17.4s, v0.4s, v0.4s\n"
                    "add %[at], %[at], %[by]\n"
                    "fmul v18.4s, v1.4s, v12.s[0]\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fmul v19.4s, v15.4s, v12.s[2]\n"
                    "asr x11, %[at], #32\n"
                    "fadd v20.4s, v5.4s, v5.4s\n"
                    "add %[at], %[at], %[by]\n"
                    "fmul v21.4s, v6.4s, v12.s[0]\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fmul v22.4s, v16.4s, v12.s[2]\n"
                    "asr x12, %[at], #32\n"
                    "fmul v23.4s, v2.4s, v12.s[1]\n"
                    "add %[at], %[at], %[by]\n"
                    "fsub v24.4s, v17.4s, v18.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fadd v25.4s, v19.4s, v3.4s\n"
                    "asr x13, %[at], #32\n"
                    "fmul v26.4s, v7.4s, v12.s[1]\n"
                    "add %[at], %[at], %[by]\n"
                    "fsub v27.4s, v20.4s, v21.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fadd v28.4s, v22.4s, v8.4s\n"
                    "asr x14, %[at], #32\n"
                    "scvtf v29.4s, v4.4s, #24\n"
                    "add %[at], %[at], %[by]\n"
                    "fadd v30.4s, v24.4s, v23.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fsub v31.4s, v25.4s, v0.4s\n"
                    "asr x15, %[at], #32\n"
                    "scvtf v15.4s, v9.4s, #24\n"
                    "add %[at], %[at], %[by]\n"
                    "fadd v16.4s, v27.4s, v26.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fsub v17.4s, v28.4s, v5.4s\n"
                    "asr x16, %[at], #32\n"
                    "fsub v18.4s, v30.4s, v3.4s\n"
                    "add %[at], %[at], %[by]\n"
                    "fmul v19.4s, v29.4s, v31.4s\n"
                    "asr x17, %[at], #32\n"
                    "fsub v20.4s, v16.4s, v8.4s\n"
                    "add x19, %[d], x10, lsl #1\n"
                    "fmul v21.4s, v15.4s, v17.4s\n"
                    "add x20, %[d], x11, lsl #1\n"
                    "fsub v22.4s, v2.4s, v0.4s\n"
                    "add x21, %[d], x12, lsl #1\n"
                    "fadd v23.4s, v18.4s, v19.4s\n"
                    "add x22, %[d], x13, lsl #1\n"
                    "fsub v24.4s, v7.4s, v5.4s\n"
                    "add x23, %[d], x14, lsl #1\n"
                    "fadd v25.4s, v20.4s, v21.4s\n"
                    "add x24, %[d], x15, lsl #1\n"
                    "scvtf v26.4s, v4.4s, #25\n"
                    "add x10, %[d], x16, lsl #1\n"
                    "fmul v27.4s, v29.4s, v23.4s\n"
                    "add x11, %[d], x17, lsl #1\n"
                    "scvtf v28.4s, v9.4s, #25\n"
                    "ldr d30, [x19]\n"
                    "fmul v31.4s, v15.4s, v25.4s\n"
                    "ldr d16, [x20]\n"
                    "ldr d17, [x21]\n"
                    "ushr v4.4s, v10.4s, #8\n"
                    "fadd v18.4s, v22.4s, v27.4s\n"
                    "ldr d19, [x22]\n"
                    "ldr d20, [x23]\n"
                    "ins v30.d[1], v16.d[0]\n"
                    "fadd v21.4s, v24.4s, v31.4s\n"
                    "ldr d29, [x24]\n"
                    "ldr d23, [x10]\n"
                    "ins v17.d[1], v19.d[0]\n"
                    "ldr d15, [x11]\n"
                    "fmul v25.4s, v26.4s, v18.4s\n"
                    "ins v20.d[1], v29.d[0]\n"
                    "ldr q22, [%[l], #0]\n"
                    "fmul v27.4s, v28.4s, v21.4s\n"
                    "ldr q16, [%[r], #0]\n"
                    "ins v23.d[1], v15.d[0]\n"
                    "ldr q24, [%[l], #16]\n"
                    "fadd v31.4s, v1.4s, v25.4s\n"
                    "ldr q19, [%[r], #16]\n"
                    "uzp1 v26.4s, v30.4s, v17.4s\n"
                    "add x12, %[d], x9, lsl #1\n"
                    "fadd v18.4s, v6.4s, v27.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "uzp2 v29.4s, v30.4s, v17.4s\n"
                    "prfm pldl1keep, [x12, #384]\n"
                    "uzp1 v28.4s, v20.4s, v23.4s\n"
                    "add %[at], %[at], %[by]\n"
                    "uzp2 v21.4s, v20.4s, v23.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fmul v15.4s, v31.4s, v12.s[3]\n"
                    "subs %[n], %[n], #1\n"
                    "fmul v25.4s, v31.4s, v13.s[0]\n"
                    "fmul v27.4s, v18.4s, v12.s[3]\n"
                    "fmul v30.4s, v18.4s, v13.s[0]\n"
                    "shl v17.4s, v26.4s, #16\n"
                    "sshr v20.4s, v26.4s, #16\n"
                    "shl v23.4s, v29.4s, #16\n"
                    "sshr v31.4s, v29.4s, #16\n"
                    "add v10.4s, v10.4s, v11.4s\n"
                    "add v11.4s, v11.4s, v14.4s\n"
                    "shl v18.4s, v28.4s, #16\n"
                    "sshr v26.4s, v28.4s, #16\n"
                    "shl v29.4s, v21.4s, #16\n"
                    "sshr v28.4s, v21.4s, #16\n"
                    "fadd v21.4s, v22.4s, v15.4s\n"
                    "fadd v22.4s, v16.4s, v25.4s\n"
                    "fadd v15.4s, v24.4s, v27.4s\n"
                    "fadd v16.4s, v19.4s, v30.4s\n"
                    "scvtf v0.4s, v17.4s, #16\n"
                    "str q21, [%[l], #0]\n"
                    "scvtf v1.4s, v20.4s\n"
                    "str q22, [%[r], #0]\n"
                    "scvtf v2.4s, v23.4s, #16\n"
                    "str q15, [%[l], #16]\n"
                    "scvtf v3.4s, v31.4s\n"
                    "str q16, [%[r], #16]\n"
                    "scvtf v5.4s, v18.4s, #16\n"
                    "add %[l], %[l], #32\n"
                    "scvtf v6.4s, v26.4s\n"
                    "add %[r], %[r], #32\n"
                    "scvtf v7.4s, v29.4s, #16\n"
                    "scvtf v8.4s, v28.4s\n"
                    "ushr v9.4s, v10.4s, #8\n"
                    "add v10.4s, v10.4s, v11.4s\n"
                    "add v11.4s, v11.4s, v14.4s\n"
                    "b.ne 1b\n"
                    "stp q0, q1, [%[s]]\n"
                    "stp q2, q3, [%[s], #32]\n"
                    "stp q4, q5, [%[s], #64]\n"
                    "stp q6, q7, [%[s], #96]\n"
                    "stp q8, q9, [%[s], #128]\n"
                    : [at] "+r"(at), [by] "+r"(by), [l] "+r"(lp), [r] "+r"(rp), [n] "+r"(n)
                    : [d] "r"(d), [dstep] "r"(dstep), [s] "r"(state)
                    : "cc", "memory", "x9", "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x19",
                      "x20", "x21", "x22", "x23", "x24", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8",
                      "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16", "v17", "v18", "v19", "v20",
                      "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31");
            // The pass kept back. Slots 0 to 9 hold its taps and fractions, either stored by the
            // asm or, when there was only one pass, still as they were filled above.
            for (int j = 0; j < kGroups; ++j) {
                const f4 x = resampled({state[5 * j], state[5 * j + 1], state[5 * j + 2], state[5 * j + 3]},
                                       (i4)state[5 * j + 4]);
                store(lp + 4 * j, load<f4>(lp + 4 * j) + cl * x);
                store(rp + 4 * j, load<f4>(rp + 4 * j) + cr * x);
            }
        } else {
            // Each group's tap pairs and its fractions' tops (v0 to v5), the
            // fractions and their moves, {5, 4, 3, scale}, {de, dl, dr}, the
            // moves' moves, e, gl and gr, 4 and the first group's frame numbers.
            for (int j = 0; j < kGroups; ++j) {
                // Three slots a group here, against five in the steady branch: the tap pairs stay
                // packed, and the asm splits each 32-bit lane into its two samples at the start of
                // a pass.
                state[3 * j + 0] = (f4)pairs[j].first;
                state[3 * j + 1] = (f4)pairs[j].last;
                state[3 * j + 2] = (f4)tops[j];
            }
            state[6] = (f4)frac;
            state[7] = (f4)move;
            // The scale takes the lane that held the left level in the steady branch, since the
            // gains now change from frame to frame and can't be folded in.
            state[8] = f4{5.0f, 4.0f, 3.0f, scale};
            // Read by lane as well: s[0] goes with the envelope in slot 11, s[1] with the left
            // gain in slot 12 and s[2] with the right gain in slot 13.
            state[9] = f4{de, dl, dr, 0};
            state[10] = (f4)more;
            state[11] = f4{e, e, e, e};
            state[12] = f4{gl, gl, gl, gl};
            state[13] = f4{gr, gr, gr, gr};
            // Added twice a pass to the frame numbers, once for the second group and once for the
            // next pass.
            state[14] = f4{4, 4, 4, 4};
            // Numbered from the run's frame 0 and not from first, because the ramps start there.
            state[15] =
                f4{0, 1, 2, 3} + static_cast<float>(first);  // exact: a block is far under 2^24 frames
            if (n > 0)
                asm volatile(
                    "ldp q0, q1, [%[s]]\n"
                    "ldp q2, q3, [%[s], #32]\n"
                    "ldp q4, q5, [%[s], #64]\n"
                    "ldp q6, q7, [%[s], #96]\n"
                    "ldp q8, q9, [%[s], #128]\n"
                    "ldp q10, q11, [%[s], #160]\n"
                    "ldp q12, q13, [%[s], #192]\n"
                    "ldp q14, q15, [%[s], #224]\n"
                    "1:\n"
                    "sshr v16.4s, v0.4s, #16\n"
                    "asr x9, %[at], #32\n"
                    "shl v17.4s, v1.4s, #16\n"
                    "asr x10, %[at], #32\n"
                    "sshr v18.4s, v3.4s, #16\n"
                    "add %[at], %[at], %[by]\n"
                    "shl v19.4s, v4.4s, #16\n"
                    "add %[by], %[by], %[dstep]\n"
                    "shl v20.4s, v0.4s, #16\n"
                    "asr x11, %[at], #32\n"
                    "scvtf v21.4s, v16.4s\n"
                    "add %[at], %[at], %[by]\n"
                    "scvtf v22.4s, v17.4s, #16\n"
                    "add %[by], %[by], %[dstep]\n"
                    "shl v23.4s, v3.4s, #16\n"
                    "asr x12, %[at], #32\n"
                    "scvtf v24.4s, v18.4s\n"
                    "add %[at], %[at], %[by]\n"
                    "scvtf v25.4s, v19.4s, #16\n"
                    "add %[by], %[by], %[dstep]\n"
                    "sshr v26.4s, v1.4s, #16\n"
                    "asr x13, %[at], #32\n"
                    "scvtf v27.4s, v20.4s, #16\n"
                    "add %[at], %[at], %[by]\n"
                    "fsub v28.4s, v21.4s, v22.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "sshr v29.4s, v4.4s, #16\n"
                    "asr x14, %[at], #32\n"
                    "scvtf v30.4s, v23.4s, #16\n"
                    "add %[at], %[at], %[by]\n"
                    "fsub v31.4s, v24.4s, v25.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "scvtf v16.4s, v26.4s\n"
                    "asr x15, %[at], #32\n"
                    "fadd v17.4s, v27.4s, v27.4s\n"
                    "add %[at], %[at], %[by]\n"
                    "fmul v18.4s, v21.4s, v8.s[0]\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fmul v19.4s, v28.4s, v8.s[2]\n"
                    "asr x16, %[at], #32\n"
                    "scvtf v20.4s, v29.4s\n"
                    "add %[at], %[at], %[by]\n"
                    "fadd v23.4s, v30.4s, v30.4s\n"
                    "asr x17, %[at], #32\n"
                    "fmul v26.4s, v24.4s, v8.s[0]\n"
                    "add x19, %[d], x10, lsl #1\n"
                    "fmul v28.4s, v31.4s, v8.s[2]\n"
                    "add x20, %[d], x11, lsl #1\n"
                    "fmul v29.4s, v22.4s, v8.s[1]\n"
                    "add x21, %[d], x12, lsl #1\n"
                    "fsub v31.4s, v17.4s, v18.4s\n"
                    "add x22, %[d], x13, lsl #1\n"
                    "fadd v17.4s, v19.4s, v16.4s\n"
                    "add x23, %[d], x14, lsl #1\n"
                    "fmul v18.4s, v25.4s, v8.s[1]\n"
                    "add x24, %[d], x15, lsl #1\n"
                    "fsub v19.4s, v23.4s, v26.4s\n"
                    "add x10, %[d], x16, lsl #1\n"
                    "fadd v23.4s, v28.4s, v20.4s\n"
                    "add x11, %[d], x17, lsl #1\n"
                    "scvtf v26.4s, v2.4s, #24\n"
                    "ldr d28, [x19]\n"
                    "fadd v29.4s, v31.4s, v29.4s\n"
                    "ldr d31, [x20]\n"
                    "fsub v17.4s, v17.4s, v27.4s\n"
                    "add x12, %[d], x9, lsl #1\n"
                    "fadd v18.4s, v19.4s, v18.4s\n"
                    "ldr d19, [x21]\n"
                    "fsub v23.4s, v23.4s, v30.4s\n"
                    "add %[by], %[by], %[dstep]\n"
                    "fsub v16.4s, v29.4s, v16.4s\n"
                    "ldr d29, [x22]\n"
                    "fmul v17.4s, v26.4s, v17.4s\n"
                    "prfm pldl1keep, [x12, #384]\n"
                    "fsub v20.4s, v18.4s, v20.4s\n"
                    "ldr d18, [x23]\n"
                    "fsub v22.4s, v22.4s, v27.4s\n"
                    "ldr d27, [x24]\n"
                    "fsub v25.4s, v25.4s, v30.4s\n"
                    "ldr d30, [x10]\n"
                    "fadd v16.4s, v16.4s, v17.4s\n"
                    "ldr d17, [x11]\n"
                    "ins v28.d[1], v31.d[0]\n"
                    "add %[at], %[at], %[by]\n"
                    "scvtf v31.4s, v5.4s, #24\n"
                    "add %[by], %[by], %[dstep]\n"
                    "ins v19.d[1], v29.d[0]\n"
                    "subs %[n], %[n], #1\n"
                    "fmul v29.4s, v26.4s, v16.4s\n"
                    "ldr q26, [%[l], #0]\n"
                    "scvtf v16.4s, v2.4s, #25\n"
                    "fmul v23.4s, v31.4s, v23.4s\n"
                    "ushr v2.4s, v6.4s, #8\n"
                    "fadd v22.4s, v22.4s, v29.4s\n"
                    "ldr q29, [%[r], #0]\n"
                    "add v6.4s, v6.4s, v7.4s\n"
                    "fadd v20.4s, v20.4s, v23.4s\n"
                    "ldr q23, [%[l], #16]\n"
                    "add v7.4s, v7.4s, v10.4s\n"
                    "fmul v16.4s, v16.4s, v22.4s\n"
                    "ldr q22, [%[r], #16]\n"
                    "ins v18.d[1], v27.d[0]\n"
                    "fmul v27.4s, v31.4s, v20.4s\n"
                    "scvtf v31.4s, v5.4s, #25\n"
                    "fadd v20.4s, v15.4s, v14.4s\n"
                    "fadd v21.4s, v21.4s, v16.4s\n"
                    "fadd v16.4s, v25.4s, v27.4s\n"
                    "fmul v25.4s, v15.4s, v9.s[0]\n"
                    "fmul v27.4s, v20.4s, v9.s[0]\n"
                    "fmul v21.4s, v21.4s, v8.s[3]\n"
                    "fmul v31.4s, v31.4s, v16.4s\n"
                    "fmul v16.4s, v15.4s, v9.s[1]\n"
                    "fadd v25.4s, v11.4s, v25.4s\n"
                    "fadd v27.4s, v11.4s, v27.4s\n"
                    "fadd v24.4s, v24.4s, v31.4s\n"
                    "fmul v31.4s, v15.4s, v9.s[2]\n"
                    "fadd v16.4s, v12.4s, v16.4s\n"
                    "fmul v21.4s, v25.4s, v21.4s\n"
                    "fmul v25.4s, v24.4s, v8.s[3]\n"
                    "fmul v24.4s, v20.4s, v9.s[1]\n"
                    "fadd v31.4s, v13.4s, v31.4s\n"
                    "fmul v16.4s, v16.4s, v21.4s\n"
                    "fmul v27.4s, v27.4s, v25.4s\n"
                    "fmul v25.4s, v20.4s, v9.s[2]\n"
                    "fadd v24.4s, v12.4s, v24.4s\n"
                    "fmul v21.4s, v31.4s, v21.4s\n"
                    "ins v30.d[1], v17.d[0]\n"
                    "fadd v31.4s, v13.4s, v25.4s\n"
                    "fmul v17.4s, v24.4s, v27.4s\n"
                    "fadd v25.4s, v26.4s, v16.4s\n"
                    "fadd v24.4s, v29.4s, v21.4s\n"
                    "fmul v26.4s, v31.4s, v27.4s\n"
                    "fadd v16.4s, v23.4s, v17.4s\n"
                    "fadd v15.4s, v20.4s, v14.4s\n"
                    "str q25, [%[l], #0]\n"
                    "uzp1 v0.4s, v28.4s, v19.4s\n"
                    "str q24, [%[r], #0]\n"
                    "fadd v29.4s, v22.4s, v26.4s\n"
                    "uzp2 v1.4s, v28.4s, v19.4s\n"
                    "str q16, [%[l], #16]\n"
                    "uzp1 v3.4s, v18.4s, v30.4s\n"
                    "add %[l], %[l], #32\n"
                    "uzp2 v4.4s, v18.4s, v30.4s\n"
                    "ushr v5.4s, v6.4s, #8\n"
                    "str q29, [%[r], #16]\n"
                    "add v6.4s, v6.4s, v7.4s\n"
                    "add %[r], %[r], #32\n"
                    "add v7.4s, v7.4s, v10.4s\n"
                    "b.ne 1b\n"
                    "stp q0, q1, [%[s]]\n"
                    "stp q2, q3, [%[s], #32]\n"
                    "stp q4, q5, [%[s], #64]\n"
                    "stp q6, q7, [%[s], #96]\n"
                    "str q15, [%[s], #240]\n"
                    : [at] "+r"(at), [by] "+r"(by), [l] "+r"(lp), [r] "+r"(rp), [n] "+r"(n)
                    : [d] "r"(d), [dstep] "r"(dstep), [s] "r"(state)
                    : "cc", "memory", "x9", "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x19",
                      "x20", "x21", "x22", "x23", "x24", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8",
                      "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16", "v17", "v18", "v19", "v20",
                      "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28", "v29", "v30", "v31");
            // The asm stores the frame numbers back at byte 240, which is slot 15. With first 0
            // and 3 passes it has run twice, so they stand at 16, 17, 18, 19.
            f4 kk = state[15];
            for (int j = 0; j < kGroups; ++j) {
                // The pairs come back still packed, so they are widened here, where the steady
                // branch kept them widened.
                const Taps4 x = widen4({(i4)state[3 * j], (i4)state[3 * j + 1]});
                // The products are grouped as in the asm, sample by scale, then envelope, then
                // gain; floating-point products in another order could round differently.
                const f4 ey = (e + kk * de) * (resampled(x, (i4)state[3 * j + 2]) * scale);
                store(lp + 4 * j, load<f4>(lp + 4 * j) + (gl + kk * dl) * ey);
                store(rp + 4 * j, load<f4>(rp + 4 * j) + (gr + kk * dr) * ey);
                kk += 4.0f;
            }
        }
    }
    // Puts back the frame that `at` was behind. With no passes this gives the old position again,
    // and the step is unchanged too.
    run.pos = at + (std::int64_t{1} << 32);
    run.step = by;
    // Position, step and first have to be written before the call below, which gets nothing but
    // the run.
    run.first = steps;
    if (steps < run.count) mixMonoInside<4>(run);
}
#else
void mixMonoLanes4(MonoRun& run) {
    // Four groups of four frames a step, each group's sums beside the
    // others': on an in-order core a vector multiply or add takes about four
    // cycles before its result can be used, and a group's chain alone (or
    // two) would leave the vector unit waiting on itself. The same sums as
    // mixMonoInside<4>(), which takes the frames left over.
    constexpr int kGroups = 4, kStep = 4 * kGroups;
    const std::int16_t* d = run.clip;
    const std::int64_t dstep = run.stepDelta;
    const float scale = run.scale;
    float* l = run.left;
    float* r = run.right;
    const float gl = run.gainLeft.start, dl = run.gainLeft.delta;
    const float gr = run.gainRight.start, dr = run.gainRight.delta;
    const float e = run.envelope.start, de = run.envelope.delta;
    // Rounded down to whole steps of 16: from first 0, a count of 50 gives steps = 48 and leaves 2
    // frames over.
    const int first = run.first, steps = first + (run.count - first) / kStep * kStep;
    // The fractions as mixMonoInside() has them, a step's groups on at a time.
    const u4 lanes = {0, 1, 2, 3}, triangle = {0, 0, 1, 3};
    const auto s32 = static_cast<std::uint32_t>(run.step), d32 = static_cast<std::uint32_t>(dstep);
    // For example, from a position of 0 with a step of 1.25 growing by 0.25, the frames stand at
    // 0, 1.25, 2.75 and 4.5, so the lanes hold the fractions 0, 0.25, 0.75 and 0.5.
    u4 frac = static_cast<std::uint32_t>(run.pos) + lanes * s32 + triangle * d32;
    // In the same example lane 0 moves by 4 * 1.25 + 6 * 0.25 = 6.5, which is where frame 4
    // stands; only the 0.5 is kept, as the whole frames wrap away.
    u4 move = 4 * s32 + 6 * d32 + lanes * (4 * d32);
    const std::uint32_t moveMore = 16 * d32;
    std::int64_t at = run.pos, by = run.step;
    auto tap = [&]() __attribute__((always_inline)) {
        std::int64_t word;
        // The taps start one frame before the position, hence the -1, and the load is 8 bytes
        // wide. All four must lie inside the clip, which the run promises; nothing here checks it.
        std::memcpy(&word, d + (at >> 32) - 1, sizeof word);
        at += by;
        by += dstep;
        return word;
    };
    // The step's resampled frames, `times` the cubic.
    auto groups = [&](f4(&x)[kGroups], float times) __attribute__((always_inline)) {
        __builtin_prefetch(d + (at >> 32) + 192);  // as mixMonoInside() asks ahead
        std::int64_t w[4 * kGroups];
#pragma GCC unroll 16
        // tap() moves the place on at each call, so the words must be drawn in frame order, once a
        // frame.
        for (auto& word : w) word = tap();
#pragma GCC unroll 4
        for (int g = 0; g < kGroups; ++g) {
            // Words 4g to 4g + 3 are the frames whose fractions frac holds at this moment, so frac
            // may only move after the group is done.
            x[g] = interpolateWords<4>(i64x2{w[4 * g], w[4 * g + 1]}, i64x2{w[4 * g + 2], w[4 * g + 3]}, frac,
                                       times);
            // By the old move first, and only then is the move made larger for the next group.
            frac += move;
            move += moveMore;
        }
    };
    if (dl == 0 && dr == 0 && de == 0) {
        // The scale is part of these, which is why this branch asks groups() for the bare cubic
        // with 1.0 and the ramped one passes the scale.
        const float cl = gl * e * scale, cr = gr * e * scale;
        for (int k = first; k < steps; k += kStep) {
            f4 x[kGroups];
            groups(x, 1.0f);
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) {
                store(l + k + 4 * g, load<f4>(l + k + 4 * g) + cl * x[g]);
                store(r + k + 4 * g, load<f4>(r + k + 4 * g) + cr * x[g]);
            }
        }
    } else {
        const f4 ramp = {0, 1, 2, 3};
        for (int k = first; k < steps; k += kStep) {
            f4 x[kGroups];
            groups(x, scale);
#pragma GCC unroll 4
            for (int g = 0; g < kGroups; ++g) {
                // Frame numbers count from the run's frame 0, even when first is not 0. They are
                // made afresh from k for each group, so no rounding error builds up along the run.
                const f4 kk = ramp + static_cast<float>(k + 4 * g);
                // Envelope and sample are multiplied once and shared by both sides; only the gain
                // differs.
                const f4 ey = (e + kk * de) * x[g];
                store(l + k + 4 * g, load<f4>(l + k + 4 * g) + (gl + kk * dl) * ey);
                store(r + k + 4 * g, load<f4>(r + k + 4 * g) + (gr + kk * dr) * ey);
            }
        }
    }
    // The place after the last whole step, with the step the next frame would use, so the leftover
    // frames join on without a seam. If there were no whole steps, both are unchanged.
    run.pos = at;
    run.step = by;
    run.first = steps;
    if (steps < run.count) mixMonoInside<4>(run);
}
#endif

int blockDcLanes4(float* l, float* r, float* out, int frames, float p, DcState& state, float& level) {
    int i = 0;
    // y[n] = x[n] - x[n-1] + p y[n-1] has a chain from frame to frame.
    // Four frames at a time, the chain is one multiply-add a step: within
    // the four the differences are summed in two log steps (p and p
    // squared apart), and the last frame's output comes in scaled by p to
    // the 1st..4th.
    const f4 zero = {0, 0, 0, 0};
    // Used for the second of the two sums within a group, and to build the higher powers.
    const float p2 = p * p;
    const f4 powers = {p, p2, p2 * p, p2 * p2};
    // The block's level comes out of the same pass: four running maxima of the magnitudes.
    const i4 magnitude = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
    // Zero is a sound start for a maximum of magnitudes, and is what remains if no group is done.
    f4 top = zero;
    float lastL = state.lastIn[0], lastR = state.lastIn[1];
    const float yl = state.lastOut[0], yr = state.lastOut[1];
    // Only lane 3 is read from these, as the output just before the group; the other lanes are
    // filler on the first step.
    f4 outL = {yl, yl, yl, yl}, outR = {yr, yr, yr, yr};
    auto step = [&](float* x, float& last, f4& y) {
        const f4 in = load<f4>(x + i);
        // The frames before these: a shuffle within one vector and a lane
        // set, which every vector unit does in a step or two.
        f4 before = __builtin_shufflevector(in, in, 0, 0, 1, 2);
        before[0] = last;
        f4 s = in - before;
        // Each lane takes p times the difference before it; index 0 picks a zero for the first
        // lane. With p = 0.5 and inputs 1, 1, 1, 1 after silence, the differences 1, 0, 0, 0
        // become 1, 0.5, 0, 0.
        s += p * __builtin_shufflevector(zero, s, 0, 4, 5, 6);
        // Each lane now takes p squared times the partial sum two lanes back, which makes four
        // terms in lane 3. The example becomes 1, 0.5, 0.25, 0.125, the decay that the
        // frame-by-frame formula gives.
        s += p2 * __builtin_shufflevector(zero, s, 0, 1, 4, 5);
        // Has to be read before y is overwritten on the next line.
        const f4 prev = __builtin_shufflevector(y, y, 3, 3, 3, 3);
        // Adds what is left of the earlier output: p times it in the first frame, p to the fourth
        // in the last. Four more inputs of 1 in the example have no differences, so the outputs go
        // on as 0.0625, 0.03125 and so forth.
        y = s + powers * prev;
        last = in[3];
        // The input is already held in `in`, so the sums can be cleared in the same pass.
        store(x + i, zero);
        // Clearing the top bit of a float drops its sign and nothing else.
        const f4 a = (f4)((i4)y & magnitude);
        top = a > top ? a : top;
    };
    for (; i + 4 <= frames; i += 4) {
        // Left and right keep separate last inputs and outputs but share i and top, so the level
        // is the larger of the two channels.
        step(l, lastL, outL);
        step(r, lastR, outR);
        // Four frames of two channels fill eight floats: this store writes L0 R0 L1 R1 and the
        // next L2 R2 L3 R3, hence 2 * i.
        store(out + 2 * i, __builtin_shufflevector(outL, outR, 0, 4, 1, 5));
        store(out + 2 * i + 4, __builtin_shufflevector(outL, outR, 2, 6, 3, 7));
    }
    // Takes in the level passed by the caller, so it can rise over several calls but not fall
    // here.
    level = std::max(level, std::max(std::max(top[0], top[1]), std::max(top[2], top[3])));
    // Fewer than four frames do no step, and the state stays as it was.
    if (i > 0) {
        state.lastIn[0] = lastL;
        state.lastIn[1] = lastR;
        state.lastOut[0] = outL[3];
        state.lastOut[1] = outR[3];
    }
    // With 30 frames this is 28: the last 2 are still in the sums, uncleared, and the state stands
    // ready for them.
    return i;
}
#endif

void MixKernels::interpolate(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale, float* y,
                             int count) {
#ifdef RD_VECTOR
    // Reads and writes whole groups of four, so a count of 6 would touch 8 frames; count has to be
    // a multiple of 4.
    for (int k = 0; k < count; k += 4) store(y + k, interpolate4(taps + k, load<u4>(frac + k), scale));
#else
    for (int k = 0; k < count; ++k) {
        const auto t = [&](int j) { return static_cast<float>(taps[k][j]); };
        // Dropping the low 8 bits keeps the conversion exact and the fraction below 1. The whole
        // 32 bits near their top would round up to 1.0.
        y[k] = cubic(t(0), t(1), t(2), t(3), static_cast<float>(frac[k] >> 8) * (1.0f / 16777216.0f)) * scale;
    }
#endif
}

/// move from gl, gr by dl, dr a frame, times an envelope from e by de a frame.
void MixKernels::accumulate(const float* y, float* l, float* r, Ramp gainLeft, Ramp gainRight, Ramp envelope,
                            int count) {
    const float gl = gainLeft.start, dl = gainLeft.delta, gr = gainRight.start, dr = gainRight.delta;
    const float e = envelope.start, de = envelope.delta;
#ifdef RD_VECTOR
    const f4 ramp = {0, 1, 2, 3};
    for (int k = 0; k < count; k += 4) {
        // A frame's ramp value comes from its number and not from adding the delta over and over,
        // so it does not depend on how many frames are taken together.
        const f4 kk = ramp + static_cast<float>(k);
        const f4 ey = (e + kk * de) * load<f4>(y + k);
        store(l + k, load<f4>(l + k) + (gl + kk * dl) * ey);
        store(r + k, load<f4>(r + k) + (gr + kk * dr) * ey);
    }
#else
    for (int k = 0; k < count; ++k) {
        const float kk = static_cast<float>(k);
        // Grouped as in the vector loop, envelope by sample and then by gain, one frame at a time.
        const float ey = (e + kk * de) * y[k];
        l[k] += (gl + kk * dl) * ey;
        r[k] += (gr + kk * dr) * ey;
    }
#endif
}

// Gives the sums of interpolate() followed by accumulate() without a buffer between them where
// there are vectors; only the plain build writes to y, which then needs room for count floats. The
// count is a multiple of 4, as for those two.
void MixKernels::mixMonoTaps(const std::int16_t (*taps)[4], const std::uint32_t* frac, float scale, float* l,
                             float* r, Ramp gainLeft, Ramp gainRight, Ramp envelope, int count, float* y) {
#ifdef RD_VECTOR
    (void)y;
    const float gl = gainLeft.start, dl = gainLeft.delta, gr = gainRight.start, dr = gainRight.delta;
    const float e = envelope.start, de = envelope.delta;
    auto fractions = [&](int k) { return load<u4>(frac + k); };
    // Exact comparisons with zero: even a tiny delta takes the ramped loop, so no movement is
    // lost.
    if (dl == 0 && dr == 0 && de == 0) {
        // Steady: one gain a side, the envelope and the sample scale folded in.
        const float cl = gl * e * scale, cr = gr * e * scale;
        for (int k = 0; k < count; k += 4) {
            // Scaled by 1.0, as the sample scale is already in cl and cr and would otherwise count
            // twice.
            const f4 x = interpolate4(taps + k, fractions(k), 1.0f);
            store(l + k, load<f4>(l + k) + cl * x);
            store(r + k, load<f4>(r + k) + cr * x);
        }
        return;
    }
    const f4 ramp = {0, 1, 2, 3};
    for (int k = 0; k < count; k += 4) {
        const f4 kk = ramp + static_cast<float>(k);
        // The scale goes in here because the ramped gains below don't carry it.
        const f4 ey = (e + kk * de) * interpolate4(taps + k, fractions(k), scale);
        store(l + k, load<f4>(l + k) + (gl + kk * dl) * ey);
        store(r + k, load<f4>(r + k) + (gr + kk * dr) * ey);
    }
#else
    // y holds the scaled frames between the two calls, so this order is fixed.
    interpolate(taps, frac, scale, y, count);
    accumulate(y, l, r, gainLeft, gainRight, envelope, count);
#endif
}

}  // namespace rd::mix
