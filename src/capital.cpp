// SPDX-License-Identifier: MIT
// The bytes with a given capital, by vectors where the table has the usual
// case pair, else exactly (capital.hpp).
#include "capital.hpp"

#include "byte_set.hpp"
#include "byte_tests.hpp"
#include "locale_tables.hpp"
#include "scan.hpp"

using tovan::CaseTable;

const char *tovan::find_capital_exact(const CaseTable &upper, const char *s, char c) {
    const char *start = s;
    if (to_candidate(upper, upper(c), s, start, plain_scan_bytes))
        return *s ? s : nullptr;
    return *s ? CapitalFinder(upper, c).next(s) : nullptr;
}

#if TOVAN_VECTORS && defined(__GLIBC__)
namespace {

using tovan::PairOrEnd;

// Once bytes from 0x80 up no longer need a look each (the scan has passed
// its first few hundred bytes, or met one that was not it): unless one of
// them has that capital after all, the pair alone is exact from s on.
__attribute__((noinline)) const char *find_capital_rest(const CaseTable &upper, const char *s, char c,
                                                        PairOrEnd<false> pair, bool far) {
    if (tovan::count_mapping(upper, upper(c), 128) != 0)
        return tovan::CapitalFinder(upper, c).next(s);
    const char *at = tovan::scan_rest(s, pair, far);
    return *at ? at : nullptr;
}

}  // namespace

// An ASCII capital is had, in nearly every locale, by itself and by its
// lower-case letter alone: the scan for that pair starts at once.  Where it
// stops within 16 bytes, the bytes it passed are looked up in the table;
// further on, the ASCII half of the table confirms the pair (32 loads, where
// deriving the set exactly takes 64 and a list).  Bytes from 0x80 up are
// marked for a look in the table as they come; past the first few hundred
// bytes, whether any of them has that capital is asked once.  Any other
// capital, or table, takes the exact path.
const char *tovan::find_capital_vector(const CaseTable &upper, const char *s, char c) {
    const int want = upper(c);
    if (want > 0 && want < 128) {
        const unsigned bit = case_bit(want);
        if (pair_maps(upper, want, bit)) {
            const PairOrEnd<false> pair{static_cast<char>(bit),
                                        static_cast<char>(static_cast<unsigned>(want) | bit)};
            const char *far = nullptr;
            const char *at = vec::scan_near(s, PairOrEnd<true>{pair.bit, pair.both}, far);
            const bool near = at && at - s <= 16;
            if (near) {
                if (const char *p = find_mapped(upper, want, s, at))
                    return p;
            } else if (!pair_alone(upper, want, bit)) {
                return find_capital_exact(upper, s, c);
            }
            if (!at)
                return find_capital_rest(upper, far, c, pair, true);
            if (byte(*at) < 0x80)
                return *at ? at : nullptr;
            if (upper(*at) == want)
                return at;
            // A byte from 0x80 up that is not it: what follows needs the
            // confirmation that a near stop did without.
            if (near && !pair_alone(upper, want, bit))
                return find_capital_exact(upper, at + 1, c);
            return find_capital_rest(upper, at + 1, c, pair, false);
        }
    }
    return find_capital_exact(upper, s, c);
}
#endif
