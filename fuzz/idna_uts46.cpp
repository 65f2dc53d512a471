// SPDX-License-Identifier: MIT
// The conversions with options on arbitrary names, options and capacities.
//
// Input: a mode byte (bits 0-2: the code page; bits 3-6: the options, one
// of the sets below; bit 7: IDNA_IGNORE_INVALID_PUNYCODE too, with
// IDNA_UTS46), two bytes of capacity (little-endian, 13 bits), then the
// name up to its first NUL.
//
// Checked: nothing is written at or past the capacity, a failure leaves
// the length untouched, and a success holds its NUL at the length. With
// options 0 the result is exactly the re-entrant conversion's; with
// IDNA_EXACT alone too, to ACE, and from ACE whenever it succeeds, else it
// fails for a character the code page cannot write or as the re-entrant
// one does. To ACE succeeds with ASCII, and then (with ample room, and when
// it is no longer than the input the processing takes) from ACE of that
// result succeeds in UTF-8 and gives what from ACE of the name itself
// gives: the processed name. A result that fits ample room fits the
// capacity exactly when it is shorter than the capacity. In UTF-8 and 1252
// a soft hyphen in front, which sends the name past the shortcuts, changes
// no result. (IDNA_UTS46_URL to ACE, the URL Standard's domain parser,
// takes an ASCII name as it is, which from ACE may refuse, and a soft
// hyphen makes it another name: neither holds for an ASCII name there.)
//
// The _info calls give the _ex calls' results, and their detail lies in
// the name: the label within it, a code point's byte within its label.
//
// IDNA_SAFE_DISPLAY: refused to ACE. From ACE no label's fault fails the
// call. Where the call without it succeeds, each label of the result is
// that call's label or an ACE form that decodes to it. Each label of the
// result that is not ASCII comes back as itself from ACE alone, and (in
// nontransitional processing without CheckBidi) the result comes back as
// itself through the same call. IDNA_display_name without protected names
// gives exactly that result; with some, each label it shows decoded is
// shown decoded without them, and the others are the same labels.
#include "check.h"

#include "idna.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t code_pages[] = {65001, 1252, 932, 1256, 1251, 65001, 20127, 936};
constexpr uint32_t option_sets[] = {
    0,
    IDNA_UTS46_DEFAULT,
    IDNA_UTS46_URL,
    IDNA_UTS46,
    IDNA_UTS46_DEFAULT | IDNA_TRANSITIONAL,
    IDNA_UTS46 | IDNA_CHECK_HYPHENS | IDNA_VERIFY_DNS_LENGTH,
    IDNA_UTS46_URL | IDNA_IDNA2008,
    IDNA_UTS46_DEFAULT | IDNA_IDNA2008,
    IDNA_EXACT,
    IDNA_UTS46_DEFAULT | IDNA_EXACT,
    IDNA_UTS46_DEFAULT | IDNA_SAFE_DISPLAY,
    IDNA_UTS46_URL | IDNA_SAFE_DISPLAY,
    IDNA_UTS46 | IDNA_SAFE_DISPLAY | IDNA_EXACT,
    IDNA_UTS46_DEFAULT | IDNA_TRANSITIONAL | IDNA_SAFE_DISPLAY,
    IDNA_UTS46 | IDNA_STD3_RULES | IDNA_CHECK_BIDI | IDNA_SAFE_DISPLAY,
    IDNA_UTS46 | IDNA_CHECK_HYPHENS | IDNA_VERIFY_DNS_LENGTH | IDNA_SAFE_DISPLAY,
};
constexpr uint32_t ample = 16384;
constexpr char guard = '\x5A';

using convert_ex = int32_t (*)(uint32_t, uint32_t, const char *, char *, uint32_t, uint32_t *);
using convert_r = int32_t (*)(uint32_t, const char *, char *, uint32_t, uint32_t *);

struct outcome {
    int32_t error;
    std::string text;
};

// One call into a buffer of capacity bytes followed by a guard.
outcome run(convert_ex convert, uint32_t code_page, uint32_t options, const std::string &name,
            uint32_t capacity) {
    std::vector<char> buffer(capacity + 64, guard);
    uint32_t length = 0xDEADBEEF;
    const int32_t error =
        convert(code_page, options, name.c_str(), buffer.data(), capacity, &length);
    for (std::size_t i = capacity; i < buffer.size(); ++i) {
        FUZZ_CHECK(buffer[i] == guard);
    }
    if (error != IDNA_ERR_OK) {
        FUZZ_CHECK(length == 0xDEADBEEF);
        FUZZ_CHECK(error > 0 && error < IDNA_ERR_END);
        return {error, {}};
    }
    FUZZ_CHECK(length < capacity && buffer[length] == '\0');
    FUZZ_CHECK(std::memchr(buffer.data(), '\0', length) == nullptr);
    return {error, std::string(buffer.data(), length)};
}

outcome run_r(convert_r convert, uint32_t code_page, const std::string &name, uint32_t capacity) {
    std::vector<char> buffer(capacity + 1);
    uint32_t length = 0;
    const int32_t error = convert(code_page, name.c_str(), buffer.data(), capacity, &length);
    return {error, error == IDNA_ERR_OK ? std::string(buffer.data(), length) : std::string()};
}

std::vector<std::string> labels_of(const std::string &name) {
    std::vector<std::string> labels;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        labels.push_back(name.substr(start, dot - start));
        if (dot == std::string::npos) {
            return labels;
        }
        start = dot + 1;
    }
}

bool is_ascii(const std::string &text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The checks of IDNA_SAFE_DISPLAY from ACE on a result with ample room.
void check_safe_display(uint32_t code_page, uint32_t options, const std::string &name,
                        const outcome &safe) {
    const uint32_t plain_options = options & ~IDNA_SAFE_DISPLAY;
    const outcome plain = run(IDNA_convert_from_ACE_ex, code_page, plain_options, name, ample);
    // No fault of a label is the call's.
    for (const int32_t label_fault : {IDNA_ERR_INVALID_ACE, IDNA_ERR_HYPHENS, IDNA_ERR_LEADING_MARK,
                                      IDNA_ERR_JOINERS, IDNA_ERR_BIDI}) {
        FUZZ_CHECK(safe.error != label_fault);
    }
    // Where the call without it succeeds, this one does, unless an ACE form
    // takes more room than the decoded label.
    if (plain.error == IDNA_ERR_OK) {
        FUZZ_CHECK(safe.error == IDNA_ERR_OK || safe.error == IDNA_ERR_NO_ROOM ||
                   safe.error == IDNA_ERR_NAME_TOO_LONG ||
                   safe.error == IDNA_ERR_PUNYCODE_OVERFLOW);
    }
    if (safe.error != IDNA_ERR_OK) {
        return;
    }
    // From a name in ASCII, whose labels the mapping only puts in lower
    // case, each label is shown decoded or as it was, in lower case.
    const std::vector<std::string> shown = labels_of(safe.text);
    if (is_ascii(name)) {
        const std::vector<std::string> given = labels_of(name);
        FUZZ_CHECK(given.size() == shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            std::string lower = given[i];
            for (char &c : lower) {
                c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
            }
            FUZZ_CHECK(!is_ascii(shown[i]) || shown[i] == lower);
        }
    }
    // Each label shown decoded is one the code page writes and that passes
    // the checks alone: from ACE it comes back as itself, where it is not
    // too long to be taken. (Transitional processing would map the
    // deviations that a decoded label keeps.)
    const uint32_t alone = plain_options & ~(IDNA_TRANSITIONAL | IDNA_VERIFY_DNS_LENGTH);
    for (const std::string &label : shown) {
        if (!is_ascii(label) && label.size() <= IDNA_UTS46_MAX_INPUT) {
            const outcome again = run(IDNA_convert_from_ACE_ex, code_page, alone, label, ample);
            FUZZ_CHECK(again.error == IDNA_ERR_OK && again.text == label);
        }
    }
    if (plain.error == IDNA_ERR_OK) {
        const std::vector<std::string> decoded = labels_of(plain.text);
        FUZZ_CHECK(decoded.size() == shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != decoded[i]) {
                FUZZ_CHECK(is_ascii(shown[i]));
                if (shown[i].size() <= IDNA_UTS46_MAX_INPUT) {
                    const outcome back =
                        run(IDNA_convert_from_ACE_ex, code_page, alone, shown[i], ample);
                    FUZZ_CHECK(back.error == IDNA_ERR_OK && back.text == decoded[i]);
                }
            }
        }
    }
    // What is shown is shown again as it is. (Not with CheckBidi: a label
    // kept in ACE form for a fault no longer makes the name a bidi domain
    // with its right-to-left letters, and another label may pass then.)
    if ((options & (IDNA_TRANSITIONAL | IDNA_CHECK_BIDI)) == 0 &&
        safe.text.size() <= IDNA_UTS46_MAX_INPUT) {
        const outcome twice = run(IDNA_convert_from_ACE_ex, code_page, options, safe.text, ample);
        FUZZ_CHECK(twice.error == IDNA_ERR_OK && twice.text == safe.text);
    }
}

// The names protected in check_protected, built on first use (in UTF-8,
// whose skeletons serve every code page: they are of code points).
IDNA_display *protected_names() {
    static IDNA_display *names = [] {
        const char *const list[] = {"google.com", "paypal", "apple", "b\u00fccher.de",
                                    "xn--e1afmkfd"};
        int32_t error = IDNA_ERR_OK;
        IDNA_display *const built = IDNA_display_new(65001, list, 5, &error);
        FUZZ_CHECK(error == IDNA_ERR_OK || error == IDNA_ERR_BAD_CODEPAGE);
        return built;
    }();
    return names;
}

outcome display_name(const IDNA_display *display, uint32_t code_page, uint32_t options,
                     const std::string &name) {
    std::vector<char> buffer(ample + 64, guard);
    uint32_t length = 0xDEADBEEF;
    const int32_t error =
        IDNA_display_name(display, code_page, options, name.c_str(), buffer.data(), ample, &length);
    for (std::size_t i = ample; i < buffer.size(); ++i) {
        FUZZ_CHECK(buffer[i] == guard);
    }
    if (error != IDNA_ERR_OK) {
        FUZZ_CHECK(length == 0xDEADBEEF);
        return {error, {}};
    }
    return {error, std::string(buffer.data(), length)};
}

void check_protected(uint32_t code_page, uint32_t options, const std::string &name,
                     const outcome &safe) {
    const outcome bare = display_name(nullptr, code_page, options, name);
    FUZZ_CHECK(bare.error == safe.error && bare.text == safe.text);
    const IDNA_display *const names = protected_names();
    if (names == nullptr) {
        return;
    }
    const outcome guarded = display_name(names, code_page, options, name);
    if (safe.error != IDNA_ERR_OK) {
        FUZZ_CHECK(guarded.error == safe.error || guarded.error == IDNA_ERR_NO_ROOM);
        return;
    }
    if (guarded.error != IDNA_ERR_OK) {
        // Only an ACE form that no longer fits.
        FUZZ_CHECK(guarded.error == IDNA_ERR_NO_ROOM || guarded.error == IDNA_ERR_NAME_TOO_LONG ||
                   guarded.error == IDNA_ERR_PUNYCODE_OVERFLOW);
        return;
    }
    const std::vector<std::string> shown = labels_of(safe.text);
    const std::vector<std::string> kept = labels_of(guarded.text);
    FUZZ_CHECK(shown.size() == kept.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        FUZZ_CHECK(kept[i] == shown[i] || is_ascii(kept[i]));
    }
}

} // namespace

// The _info calls: the _ex call's result, and a detail that lies in the
// name (the label within it, the code point's byte within the label).
void check_info(convert_ex convert, uint32_t code_page, uint32_t options, const std::string &name,
                const outcome &expected) {
    std::vector<char> buffer(ample + 64, guard);
    uint32_t length = 0xDEADBEEF;
    IDNA_info info;
    std::memset(&info, 0xA5, sizeof info);
    info.size = sizeof info;
    const int32_t error = convert == IDNA_convert_to_ACE_ex
                              ? IDNA_convert_to_ACE_info(code_page, options, name.c_str(),
                                                         buffer.data(), ample, &length, &info)
                              : IDNA_convert_from_ACE_info(code_page, options, name.c_str(),
                                                           buffer.data(), ample, &length, &info);
    FUZZ_CHECK(error == expected.error && info.error == error && info.size == sizeof info);
    FUZZ_CHECK(std::memchr(info.status, '\0', sizeof info.status) != nullptr);
    if (error == IDNA_ERR_OK) {
        FUZZ_CHECK(std::string(buffer.data(), length) == expected.text);
        FUZZ_CHECK(info.label == IDNA_INFO_NONE && info.code_point == IDNA_INFO_NONE &&
                   info.code_point_offset == IDNA_INFO_NONE && info.status[0] == '\0' &&
                   info.reason == IDNA_REASON_NONE);
        return;
    }
    if (info.label == IDNA_INFO_NONE) {
        FUZZ_CHECK(info.label_offset == 0 && info.label_length == 0);
    } else {
        FUZZ_CHECK(info.label_offset <= name.size() &&
                   info.label_length <= name.size() - info.label_offset);
    }
    if (info.code_point_offset != IDNA_INFO_NONE) {
        FUZZ_CHECK(info.code_point_offset < name.size());
        FUZZ_CHECK(info.label == IDNA_INFO_NONE ||
                   (info.code_point_offset >= info.label_offset &&
                    info.code_point_offset < info.label_offset + info.label_length));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const uint32_t code_page = code_pages[data[0] & 7u];
    // Wine 8 lists no 65001: its inputs are skipped there, and so is the
    // way back through it.
    char probe[1];
    uint32_t probe_length = 0;
    const bool utf8 = IDNA_convert_to_ACE_r(65001, "", probe, 1, &probe_length) == IDNA_ERR_OK;
    if (code_page == 65001 && !utf8) {
        ++fuzz::skipped_inputs;
        return 0;
    }
    uint32_t options = option_sets[(data[0] >> 3) & 15u];
    if ((data[0] & 0x80u) != 0 && (options & IDNA_UTS46) != 0) {
        options |= IDNA_IGNORE_INVALID_PUNYCODE;
    }
    const uint32_t capacity = (data[1] | static_cast<uint32_t>(data[2]) << 8) & 0x1FFFu;
    const std::string_view rest(reinterpret_cast<const char *>(data + 3), size - 3);
    const std::string name(rest.substr(0, rest.find('\0')));

    const outcome to = run(IDNA_convert_to_ACE_ex, code_page, options, name, capacity);
    const outcome from = run(IDNA_convert_from_ACE_ex, code_page, options, name, capacity);
    const outcome to_ample = run(IDNA_convert_to_ACE_ex, code_page, options, name, ample);
    const outcome from_ample = run(IDNA_convert_from_ACE_ex, code_page, options, name, ample);
    check_info(IDNA_convert_to_ACE_ex, code_page, options, name, to_ample);
    check_info(IDNA_convert_from_ACE_ex, code_page, options, name, from_ample);
    // Room decides only whether the result fits. (Without IDNA_UTS46 the
    // labels are converted in order, and one that does not fit ends the
    // call before the fault of a later one.)
    const bool in_order = (options & IDNA_UTS46) == 0;
    for (const auto &[small, big] : {std::pair{&to, &to_ample}, std::pair{&from, &from_ample}}) {
        if (big->error == IDNA_ERR_OK && big->text.size() < capacity) {
            FUZZ_CHECK(small->error == IDNA_ERR_OK && small->text == big->text);
        } else if (big->error == IDNA_ERR_OK) {
            FUZZ_CHECK(small->error == IDNA_ERR_NO_ROOM);
        } else if (big->error != IDNA_ERR_NO_ROOM) {
            FUZZ_CHECK(small->error == big->error ||
                       (in_order && small->error == IDNA_ERR_NO_ROOM));
        }
    }
    if (options == 0) {
        const outcome r = run_r(IDNA_convert_to_ACE_r, code_page, name, capacity);
        FUZZ_CHECK(r.error == to.error && r.text == to.text);
        const outcome back = run_r(IDNA_convert_from_ACE_r, code_page, name, capacity);
        FUZZ_CHECK(back.error == from.error && back.text == from.text);
        return 0;
    }
    if (options == IDNA_EXACT) {
        const outcome r = run_r(IDNA_convert_to_ACE_r, code_page, name, capacity);
        FUZZ_CHECK(r.error == to.error && r.text == to.text);
        const outcome back = run_r(IDNA_convert_from_ACE_r, code_page, name, capacity);
        if (from.error == IDNA_ERR_OK) {
            FUZZ_CHECK(back.error == IDNA_ERR_OK && back.text == from.text);
        } else if (from.error != IDNA_ERR_SYSTEM) {
            FUZZ_CHECK(back.error == from.error);
        }
        return 0;
    }
    if ((options & IDNA_SAFE_DISPLAY) != 0) {
        FUZZ_CHECK(to.error == IDNA_ERR_BAD_OPTIONS && to_ample.error == IDNA_ERR_BAD_OPTIONS);
        check_safe_display(code_page, options, name, from_ample);
        check_protected(code_page, options, name, from_ample);
        return 0;
    }
    const bool url_ascii =
        (options & ~IDNA_EXACT) == IDNA_UTS46_URL &&
        std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
    if (url_ascii) {
        return 0;
    }
    // A soft hyphen in front, which the mapping ignores, takes the name the
    // whole way, past every shortcut of the processing: the same results
    // both ways. (In UTF-8 and 1252, which write it.)
    if ((code_page == 65001 || code_page == 1252) && name.size() + 2 <= IDNA_UTS46_MAX_INPUT) {
        const std::string padded = (code_page == 65001 ? "\xC2\xAD" : "\xAD") + name;
        const outcome to_whole = run(IDNA_convert_to_ACE_ex, code_page, options, padded, ample);
        const outcome from_whole = run(IDNA_convert_from_ACE_ex, code_page, options, padded, ample);
        FUZZ_CHECK(to_whole.error == to_ample.error && to_whole.text == to_ample.text);
        FUZZ_CHECK(from_whole.error == from_ample.error && from_whole.text == from_ample.text);
    }
    if (to_ample.error == IDNA_ERR_OK && utf8) {
        for (const char c : to_ample.text) {
            FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
        }
        // (An ACE form can outgrow the input the processing takes.)
        if (to_ample.text.size() > IDNA_UTS46_MAX_INPUT) {
            return 0;
        }
        // Back in UTF-8, which writes every character: the processed name,
        // as from ACE of the name itself gives it.
        const outcome again = run(IDNA_convert_from_ACE_ex, 65001, options, to_ample.text, ample);
        FUZZ_CHECK(again.error == IDNA_ERR_OK);
        if (code_page == 65001) {
            FUZZ_CHECK(from_ample.error == IDNA_ERR_OK && from_ample.text == again.text);
        }
        // And the ACE form is its own ACE form.
        const outcome twice = run(IDNA_convert_to_ACE_ex, 65001, options, to_ample.text, ample);
        FUZZ_CHECK(twice.error == IDNA_ERR_OK && twice.text == to_ample.text);
    }
    return 0;
}
