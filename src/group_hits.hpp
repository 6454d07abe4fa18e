// SPDX-License-Identifier: MIT
// The positions a long scan found at once in a group of four blocks, handed
// back one at a time (block_scans-inl.hpp): where candidates are many, a
// scan that stopped at each would test the rest of its group again at the
// next.  It lives in the call.
#ifndef TOVAN_SRC_GROUP_HITS_HPP
#define TOVAN_SRC_GROUP_HITS_HPP

#include <stddef.h>
#include <stdint.h>

namespace tovan {

class GroupHits {
public:
    // The group from `group` on, of four blocks of `block` bytes, and the
    // masks of their hits, a bit a lane: the first is handed back at once.
    const char *take(const char *group, size_t block, uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
        group_ = group;
        block_ = block;
        left_[0] = a, left_[1] = b, left_[2] = c, left_[3] = d;
        at_ = 0;
        return next();
    }

    // The next hit of the group, in order, or nullptr once all are had.
    const char *next() {
        for (; at_ < 4; ++at_) {
            if (const uint64_t m = left_[at_]) {
                left_[at_] = m & (m - 1);
                return group_ + at_ * block_ + static_cast<size_t>(__builtin_ctzll(m));
            }
        }
        return nullptr;
    }

    // Whether a group is held, and where it ends: every lane of it was
    // tested, so a scan that has had all its hits goes on from there.
    bool held() const { return group_ != nullptr; }
    const char *end() const { return group_ + 4 * block_; }
    void drop() { group_ = nullptr; }

private:
    const char *group_ = nullptr;  // the rest are set by take()
    size_t block_;
    uint64_t left_[4];
    unsigned at_;
};

}  // namespace tovan

#endif
