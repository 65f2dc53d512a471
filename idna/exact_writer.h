// SPDX-License-Identifier: MIT
// Code points written into a code page exactly, piece by piece, into the
// caller's buffer: a character the code page cannot write as itself fails,
// wherever it comes, and nothing is written at or past the capacity.
#pragma once

#include "idna.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace idna {

class exact_writer {
  public:
    exact_writer(const platform::codepage &code_page, char *out, uint32_t capacity)
        : code_page_(code_page), out_(out), capacity_(capacity) {}

    // Appends the code points, keeping room for the NUL: IDNA_ERR_SYSTEM
    // for a character the code page cannot write as itself (the buffer is
    // then void). Code points that do not fit are still checked, so that
    // room decides only whether the text fits: finish tells.
    int32_t add(std::span<const uint32_t> code_points) {
        std::size_t done = 0;
        if (!full_) {
            // The bulk straight into out, as far as a character of the
            // longest size and the NUL surely fit; the rest a character at
            // a time.
            const std::size_t room = capacity_ - written_;
            const std::size_t bulk_limit =
                room > platform::max_character_size ? room - platform::max_character_size : 0;
            if (bulk_limit > 0 && !code_points.empty()) {
                std::size_t bulk = 0;
                done = platform::from_code_points_exact(code_page_, code_points.data(),
                                                        static_cast<uint32_t>(code_points.size()),
                                                        out_ + written_, bulk_limit, nullptr, bulk);
                written_ += bulk;
                if (done < code_points.size() && bulk < bulk_limit) {
                    return IDNA_ERR_SYSTEM;
                }
            }
        }
        for (; done < code_points.size(); ++done) {
            char character[2 * platform::max_character_size];
            std::size_t size = 0;
            if (platform::from_code_points_exact(code_page_, &code_points[done], 1, character, 1,
                                                 nullptr, size) != 1) {
                return IDNA_ERR_SYSTEM;
            }
            full_ = full_ || size + 1 > capacity_ - written_;
            if (!full_) {
                std::memcpy(out_ + written_, character, size);
                written_ += size;
            }
        }
        return IDNA_ERR_OK;
    }

    // Ends the text with its NUL and gives its length; IDNA_ERR_NO_ROOM
    // when the text and its NUL do not fit.
    int32_t finish(uint32_t &length) {
        if (full_ || written_ + 1 > capacity_) {
            return IDNA_ERR_NO_ROOM;
        }
        out_[written_] = '\0';
        length = static_cast<uint32_t>(written_);
        return IDNA_ERR_OK;
    }

  private:
    const platform::codepage &code_page_;
    char *out_;
    std::size_t capacity_;
    std::size_t written_ = 0;
    bool full_ = false; // a character did not fit; nothing more is written
};

} // namespace idna
