// SPDX-License-Identifier: MIT
// The vector scans of NUL-terminated strings, for one instruction set:
// written once over the block operations of simd/op.hpp and the marks of
// block_marks-inl.hpp, and built once per target (hence -inl, and no
// include guard).  scan.hpp includes it with TOVAN_TARGET naming the
// namespace of that target's operations (sse2, avx2, avx512 or neon), and
// chooses between the builds.
//
// Every scan reads whole aligned blocks, from the one holding the first
// byte to the one holding the terminator.  Such a block may hold bytes
// after the terminator, but never lies in another page than it, so nothing
// unmapped is touched (the C library's own string functions read the same
// way); neither does an aligned group of four blocks (64 to 256 bytes),
// which cannot cross a page either.  The memory checkers cannot tell that
// from a real overread: these functions are exempt from ASan's and TSan's
// instrumentation (TOVAN_BLOCK_READS), and under valgrind
// plain_loops_only() keeps callers away from them.
#ifndef TOVAN_TARGET
#error "TOVAN_TARGET names the instruction set to build for (see scan.hpp)"
#endif

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#include "block_marks-inl.hpp"
#include "block_reads.hpp"
#include "byte_tests.hpp"
#include "group_hits.hpp"
#include "simd/op.hpp"
#include "vector_paths.hpp"

namespace tovan {
namespace TOVAN_TARGET {

// Past this many groups after the first group boundary a string counts as
// long: worth asking whether the machine has wider blocks, or deriving a
// set.
constexpr int near_groups = 4;

// The offset of the first zero lane in four blocks, one of which has one:
// their masks in one word where they fit, else a pair or one at a time.
// (Bits, a block's mask, is a parameter so that the shifts that do not fit
// are never built.)
template <unsigned Bits = block_bytes *lane_bits>
TOVAN_OP size_t first_of_four(Block a, Block b, Block c, Block d) {
    constexpr unsigned bits = Bits;
    if constexpr (4 * bits <= 64) {
        const uint64_t all = uint64_t{zeros(a)} | uint64_t{zeros(b)} << bits | uint64_t{zeros(c)} << 2 * bits |
                             uint64_t{zeros(d)} << 3 * bits;
        return static_cast<size_t>(__builtin_ctzll(all)) / lane_bits;
    } else if constexpr (2 * bits <= 64) {
        const uint64_t ab = uint64_t{zeros(a)} | uint64_t{zeros(b)} << bits;
        if (ab)
            return static_cast<size_t>(__builtin_ctzll(ab)) / lane_bits;
        const uint64_t cd = uint64_t{zeros(c)} | uint64_t{zeros(d)} << bits;
        return 2 * block_bytes + static_cast<size_t>(__builtin_ctzll(cd)) / lane_bits;
    } else {
        if (const Mask m = zeros(a))
            return lowest_lane(m);
        if (const Mask m = zeros(b))
            return block_bytes + lowest_lane(m);
        if (const Mask m = zeros(c))
            return 2 * block_bytes + lowest_lane(m);
        return 3 * block_bytes + lowest_lane(zeros(d));
    }
}

constexpr size_t group_bytes = 4 * block_bytes;
static_assert(4096 % group_bytes == 0, "an aligned group lies within a page");
static_assert(group_bytes <= 64 || (group_bytes == 128 && 2 * block_bytes * lane_bits <= 64) ||
                  block_bytes * lane_bits == 64,
              "a group is 64 bytes; or two of them, whose two blocks' masks fit a word; or of blocks "
              "whose masks are a word each");

// The first marked byte in the group of four aligned blocks at p, or
// nullptr: whether there is one is asked of the four blocks' minimum.
template <class Test>
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *scan_group(const Block *p, const Test &test) {
    assert((reinterpret_cast<uintptr_t>(p) & (group_bytes - 1)) == 0);
    const Block a = mark(test, load(p)), b = mark(test, load(p + 1)), c = mark(test, load(p + 2)),
                d = mark(test, load(p + 3));
    if (!any_zero(min(min(a, b), min(c, d))))
        return nullptr;
    return reinterpret_cast<const char *>(p) + first_of_four(a, b, c, d);
}

// Groups of four blocks from the 64-byte boundary s on, up to a marked byte
// (test() marks the terminator).  Blocks wider than 16 bytes make groups
// wider than 64, and the blocks up to the first group boundary go first:
// two 32-byte ones in one word, or up to three 64-byte ones, each a word.
template <class Test, unsigned Bits = block_bytes *lane_bits>
TOVAN_BLOCK_READS inline const char *scan_groups(const char *s, Test test) {
    assert((reinterpret_cast<uintptr_t>(s) & 63) == 0);
    const Block *p = reinterpret_cast<const Block *>(s);
    if constexpr (4 * Bits / lane_bits > 64 && 2 * Bits <= 64) {
        constexpr unsigned bits = Bits;
        if (reinterpret_cast<uintptr_t>(p) & (group_bytes - 1)) {
            const uint64_t ab = uint64_t{zeros(mark(test, load(p)))} | uint64_t{zeros(mark(test, load(p + 1)))}
                                                                           << bits;
            if (ab)
                return s + static_cast<size_t>(__builtin_ctzll(ab)) / lane_bits;
            p += 2;
        }
    } else if constexpr (4 * Bits / lane_bits > 64) {
        for (; reinterpret_cast<uintptr_t>(p) & (group_bytes - 1); ++p)
            if (const Mask m = zeros(mark(test, load(p))))
                return reinterpret_cast<const char *>(p) + lowest_lane(m);
    }
    for (;; p += 4)
        if (const char *at = scan_group(p, test))
            return at;
}

// The terminator, if it lies in the aligned block that holds s or in the
// next one; nullptr if the string goes on past them.
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *end_nearby(const char *s) {
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & (block_bytes - 1);
    const Block *p = reinterpret_cast<const Block *>(s - off);
    const Mask m = drop_lanes(zeros(load(p)), off);
    if (TOVAN_LATER(m))
        return s + lowest_lane(m);
    const Mask next = zeros(load(p + 1));
    return next ? reinterpret_cast<const char *>(p + 1) + lowest_lane(next) : nullptr;
}

// Whether the string from s ends within the aligned block that holds s or
// the four after it (past 64 bytes on, as a block holds 16 or more).  Once
// the first holds no terminator the string reaches the next; the four are
// read at once where they share its page, else one by one, each only when
// the one before holds no terminator.
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE bool ends_within_five(const char *s) {
    constexpr uintptr_t page = 4096;
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & (block_bytes - 1);
    const Block *p = reinterpret_cast<const Block *>(s - off);
    if (TOVAN_LATER(drop_lanes(zeros(load(p)), off)))
        return true;
    if ((reinterpret_cast<uintptr_t>(p + 1) & (page - 1)) <= page - 4 * block_bytes)
        return any_zero(min(min(load(p + 1), load(p + 2)), min(load(p + 3), load(p + 4))));
    for (int i = 1; i <= 4; ++i)
        if (any_zero(load(p + i)))
            return true;
    return false;
}

// The first byte at or after s that test() marks, within the blocks up to
// near_groups groups past the first group boundary; nullptr past them, with
// `far` set to the boundary to go on from.
template <class Test>
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *scan_near(const char *s, Test test, const char *&far) {
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & (block_bytes - 1);
    const Block *p = reinterpret_cast<const Block *>(s - off);
    Mask m = drop_lanes(zeros(mark(test, load(p))), off);
    if (TOVAN_LATER(m))
        return s + lowest_lane(m);
    // Single blocks up to a group boundary, then four at a time.
    for (++p; reinterpret_cast<uintptr_t>(p) & (group_bytes - 1); ++p) {
        m = zeros(mark(test, load(p)));
        if (m)
            return reinterpret_cast<const char *>(p) + lowest_lane(m);
    }
    for (int g = 0; g < near_groups; ++g, p += 4)
        if (const char *at = scan_group(p, test))
            return at;
    far = reinterpret_cast<const char *>(p);
    return nullptr;
}

// The first byte at or after s that test() marks; test() must mark the
// terminator.
template <class Test>
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *scan_blocks(const char *s, Test test) {
    const char *far = nullptr;
    const char *at = scan_near(s, test, far);
    return at ? at : scan_groups(far, test);
}

// The first position at or after s whose byte first() marks and whose byte
// `ahead` (0 to 16) bytes on second() marks, or the terminator; the tests
// need not mark the terminator.  The bytes ahead are read unaligned, from
// this block and the next, and only when this block holds no terminator, so
// the next one is the string's too.  In the block with the terminator,
// first() alone decides: a position whose byte ahead lies past the
// terminator cannot be what the caller looks for, and the caller checks
// every position it is given.  After `blocks` blocks without either, the
// scan stops with nullptr and *rest at the next block.  Long (a string that
// has proved long, in wide blocks) has no such limit, and from each group
// boundary on tests four blocks a step where none holds the terminator:
// they share a page, and the bytes ahead of the last reach into the next
// block, which the string reaches too.  A group's hits are all kept in
// *held, and the first handed back.
template <bool Long = false, class First, class Second>
TOVAN_BLOCK_READS TOVAN_SCAN_INLINE const char *scan_ahead(const char *s, const First &first, const Second &second,
                                                           size_t ahead, size_t blocks = SIZE_MAX,
                                                           const char **rest = nullptr,
                                                           GroupHits *held = nullptr) {
    assert(ahead <= 16 && ahead <= block_bytes);
    const uintptr_t off = reinterpret_cast<uintptr_t>(s) & (block_bytes - 1);
    const Block *p = reinterpret_cast<const Block *>(s - off);
    Mask counted = from_lane(off);  // lanes before s are not the string's
    for (;; ++p, counted = from_lane(0)) {
        if constexpr (Long) {
            if (!(reinterpret_cast<uintptr_t>(p) & (group_bytes - 1)) && counted == from_lane(0)) {
                const Block a = load(p), b = load(p + 1), c = load(p + 2), d = load(p + 3);
                if (!any_zero(min(min(a, b), min(c, d)))) {
                    const char *later = reinterpret_cast<const char *>(p) + ahead;
                    const Block ta = or_(mark(first, a), mark(second, loadu(later)));
                    const Block tb = or_(mark(first, b), mark(second, loadu(later + block_bytes)));
                    const Block tc = or_(mark(first, c), mark(second, loadu(later + 2 * block_bytes)));
                    const Block td = or_(mark(first, d), mark(second, loadu(later + 3 * block_bytes)));
                    if (!any_zero(min(min(ta, tb), min(tc, td)))) {
                        p += 3;
                        continue;
                    }
                    // Each lane of the four is tested in full: no need to
                    // test the blocks again one at a time, nor the group
                    // again at its next hit.
                    static_assert(!Long || lane_bits == 1, "a lane a bit, as GroupHits counts");
                    return held->take(reinterpret_cast<const char *>(p), block_bytes, zeros(ta), zeros(tb),
                                      zeros(tc), zeros(td));
                }
            }
        }
        const Block v = load(p);
        const Mask nul = zeros(v) & counted;
        if (nul) {
            const Mask end = nul & (Mask{0} - nul);
            const Mask hits = zeros(mark(first, v)) & counted & (end - 1);
            return reinterpret_cast<const char *>(p) + lowest_lane(hits ? hits : end);
        }
        const Block later = loadu(reinterpret_cast<const char *>(p) + ahead);
        const Mask hits = zeros(or_(mark(first, v), mark(second, later))) & counted;
        if (hits)
            return reinterpret_cast<const char *>(p) + lowest_lane(hits);
        if constexpr (!Long) {
            if (--blocks == 0) {
                *rest = reinterpret_cast<const char *>(p + 1);
                return nullptr;
            }
        }
    }
}

// scan_ahead() for a string that has proved long, as a function of its own:
// the wide scans are called from code built without their instruction set.
template <class First, class Second>
TOVAN_BLOCK_READS const char *scan_ahead_long(const char *s, const First &first, const Second &second,
                                              size_t ahead, GroupHits &held) {
    return scan_ahead<true>(s, first, second, ahead, SIZE_MAX, nullptr, &held);
}

template <bool Outside, bool Pair>
inline const char *scan_members(const char *s, const Members &m) {
    return scan_blocks(s, MembersTest<Outside, Pair>{m});
}

// The first byte that is in the set (of 1 to 8 members) or is the
// terminator; with Outside, the first that is not in it.
template <bool Outside>
inline const char *scan_set(const char *s, const unsigned char *set, int n) {
    const Members m(set, n);
    return m.pair() ? scan_members<Outside, true>(s, m) : scan_members<Outside, false>(s, m);
}

// The first position at or after s whose byte is in `first` and whose byte
// k (1 or more) on is in `second`, or nullptr when the string ends first;
// the k bytes from s on must be the string's.  The scan leads with the
// byte k on, in aligned blocks, so it reads no block past the one with the
// terminator, and looks back k bytes for the first; a look back may reach
// up to a block less a byte before s, which the caller's string must hold.
// After `blocks` blocks without either, the scan stops with nullptr and
// *rest at the next place; Long (a string that has proved long) has no
// such limit.
template <bool Long = false>
TOVAN_BLOCK_READS inline const char *scan_apart(const char *s, const Members &first, const Members &second,
                                                size_t k, size_t blocks = SIZE_MAX, const char **rest = nullptr) {
    assert(k >= 1);
    const char *lead = s + k;
    const uintptr_t off = reinterpret_cast<uintptr_t>(lead) & (block_bytes - 1);
    const Block *p = reinterpret_cast<const Block *>(lead - off);
    Mask counted = from_lane(off);  // lanes before lead stand for places before s
    for (;; ++p, counted = from_lane(0)) {
        const Block v = load(p);
        const Block back = loadu(reinterpret_cast<const char *>(p) - k);
        const Mask nul = zeros(v) & counted;
        Mask hits = zeros(or_(mark_members(second, v), mark_members(first, back))) & counted;
        if (nul)
            hits &= (nul & (Mask{0} - nul)) - 1;
        if (hits)
            return reinterpret_cast<const char *>(p) + lowest_lane(hits) - k;
        if (nul)
            return nullptr;
        if constexpr (!Long) {
            if (--blocks == 0) {
                *rest = reinterpret_cast<const char *>(p + 1) - k;
                return nullptr;
            }
        }
    }
}

}  // namespace TOVAN_TARGET
}  // namespace tovan
