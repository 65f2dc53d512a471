// SPDX-License-Identifier: MIT
// ToASCII, section 4.2 of UTS #46, on a processed name.
#pragma once

#include "unicode/uts46/process.h"

#include <cstdint>
#include <span>

namespace idna::uts46 {

// ToASCII of a processed name: each label with a code point beyond ASCII as
// "xn--" and its Punycode, NUL-terminated into out (capacity bytes), the
// length without the NUL in length. IDNA_ERR_DNS_LENGTH or _EMPTY_LABEL
// with VerifyDnsLength, IDNA_ERR_NO_ROOM when it does not fit; out is then
// void.
// site, where not null, tells where an error lies (locate, process.h).
struct fault_site;
int32_t to_ascii(std::span<const char32_t> name, const settings &settings, char *out,
                 uint32_t capacity, uint32_t &length, fault_site *site = nullptr);

} // namespace idna::uts46
