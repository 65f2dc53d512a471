// SPDX-License-Identifier: MIT
// The display policy for decoded labels. The look-alike letters are ours,
// chosen by their shapes in common fonts: the lower-case Cyrillic and Greek
// letters that a reader takes for a Latin letter at a glance.
#include "safe_display.h"

#include "unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

namespace idna::safe_display {

namespace {

using unicode::script;

// A set of scripts, one bit each. Constant sets of it are built at compile
// time, so that no function-local static needs a guard, and no member
// checks a bound at run time: the library needs no C++ runtime.
class script_set {
  public:
    constexpr void add(script s) {
        const auto bit = static_cast<std::size_t>(s);
        words_[bit / 64] |= uint64_t{1} << (bit % 64);
    }
    constexpr void add_all() {
        for (uint64_t &word : words_) {
            word = ~uint64_t{0};
        }
    }
    constexpr script_set &operator&=(const script_set &other) {
        for (std::size_t i = 0; i < word_count; ++i) {
            words_[i] &= other.words_[i];
        }
        return *this;
    }
    constexpr bool meets(const script_set &other) const {
        for (std::size_t i = 0; i < word_count; ++i) {
            if ((words_[i] & other.words_[i]) != 0) {
                return true;
            }
        }
        return false;
    }
    constexpr bool any() const {
        for (const uint64_t word : words_) {
            if (word != 0) {
                return true;
            }
        }
        return false;
    }

  private:
    static constexpr std::size_t word_count = (unicode::script_count + 63) / 64;
    uint64_t words_[word_count] = {};
};

struct lookalike {
    char32_t letter;
    char32_t latin;
};

// Sorted by letter. A letter with a mark looks like the Latin letter with
// the same mark (NFC keeps such letters whole, as it does the Latin ones);
// its entry gives the Latin letter without it. Two Cyrillic letters look
// like ASCII digits, with which a label passes for an ASCII name as well.
// Greek lunate sigma, which looks like c, is not here: UTS #46 maps it to
// sigma.
constexpr lookalike lookalikes[] = {
    {0x0390, 'i'}, // Greek iota with dialytika and tonos
    {0x03AC, 'a'}, // alpha with tonos
    {0x03AE, 'n'}, // eta with tonos
    {0x03AF, 'i'}, // iota with tonos
    {0x03B0, 'u'}, // upsilon with dialytika and tonos
    {0x03B1, 'a'}, // alpha
    {0x03B3, 'y'}, // gamma
    {0x03B7, 'n'}, // eta
    {0x03B9, 'i'}, // iota
    {0x03BA, 'k'}, // kappa
    {0x03BD, 'v'}, // nu
    {0x03BF, 'o'}, // omicron
    {0x03C1, 'p'}, // rho
    {0x03C4, 't'}, // tau
    {0x03C5, 'u'}, // upsilon
    {0x03C7, 'x'}, // chi
    {0x03C9, 'w'}, // omega
    {0x03CA, 'i'}, // iota with dialytika
    {0x03CB, 'u'}, // upsilon with dialytika
    {0x03CC, 'o'}, // omicron with tonos
    {0x03CD, 'u'}, // upsilon with tonos
    {0x03CE, 'w'}, // omega with tonos
    {0x03F3, 'j'}, // yot
    {0x0430, 'a'}, // Cyrillic a
    {0x0431, '6'}, // be
    {0x0432, 'b'}, // ve (as a small capital B)
    {0x0433, 'r'}, // ghe
    {0x0435, 'e'}, // ie
    {0x0437, '3'}, // ze
    {0x043A, 'k'}, // ka
    {0x043C, 'm'}, // em
    {0x043D, 'h'}, // en (as a small capital H)
    {0x043E, 'o'}, // o
    {0x043F, 'n'}, // pe
    {0x0440, 'p'}, // er
    {0x0441, 'c'}, // es
    {0x0442, 't'}, // te (as a small capital T)
    {0x0443, 'y'}, // u
    {0x0445, 'x'}, // ha
    {0x044C, 'b'}, // soft sign
    {0x0450, 'e'}, // ie with grave
    {0x0451, 'e'}, // io (ie with diaeresis)
    {0x0453, 'r'}, // gje (ghe with acute)
    {0x0455, 's'}, // dze
    {0x0456, 'i'}, // Byelorussian-Ukrainian i
    {0x0457, 'i'}, // yi (i with diaeresis)
    {0x0458, 'j'}, // je
    {0x045B, 'h'}, // tshe
    {0x045C, 'k'}, // kje (ka with acute)
    {0x045E, 'y'}, // short u (u with breve)
    {0x0461, 'w'}, // omega
    {0x0475, 'v'}, // izhitsa
    {0x04AB, 'c'}, // es with descender
    {0x04AF, 'y'}, // straight u
    {0x04BB, 'h'}, // shha
    {0x04BD, 'e'}, // abkhasian che
    {0x04CF, 'l'}, // palochka
    {0x04D1, 'a'}, // a with breve
    {0x04D3, 'a'}, // a with diaeresis
    {0x04D7, 'e'}, // ie with breve
    {0x04E7, 'o'}, // o with diaeresis
    {0x04E9, 'o'}, // barred o
    {0x04EF, 'y'}, // u with macron
    {0x04F1, 'y'}, // u with diaeresis
    {0x04F3, 'y'}, // u with double acute
    {0x0501, 'd'}, // komi de
    {0x051B, 'q'}, // qa
    {0x051D, 'w'}, // we
};
static_assert(std::is_sorted(std::begin(lookalikes), std::end(lookalikes),
                             [](const lookalike &a, const lookalike &b) {
                                 return a.letter < b.letter;
                             }));

bool goes_with_any(script s) {
    return s == script::Common || s == script::Inherited;
}

script_set extensions_of(char32_t c) {
    script_set set;
    for (const script s : unicode::script_extensions(c)) {
        set.add(s);
    }
    return set;
}

constexpr script_set set_of(std::initializer_list<script> scripts) {
    script_set set;
    for (const script s : scripts) {
        set.add(s);
    }
    return set;
}

// The combinations of scripts that the Highly Restrictive level allows.
constexpr script_set combinations[] = {
    set_of({script::Latin, script::Han, script::Hiragana, script::Katakana}),
    set_of({script::Latin, script::Han, script::Bopomofo}),
    set_of({script::Latin, script::Han, script::Hangul}),
};
constexpr script_set latin = set_of({script::Latin});

// UTS #39's Highly Restrictive level: every character that has a script
// of its own shares one script with all the others, or every one of them
// has a script of one of the allowed combinations.
bool highly_restrictive(std::span<const char32_t> label) {
    script_set common;
    common.add_all();
    bool covered[std::size(combinations)] = {true, true, true};
    for (const char32_t c : label) {
        if (c < 0x80) {
            // ASCII letters are Latin, the rest Common.
            if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
                common &= latin;
            }
            continue;
        }
        const std::span<const script> scripts = unicode::script_extensions(c);
        if (scripts.size() == 1 && goes_with_any(scripts[0])) {
            continue;
        }
        const script_set set = extensions_of(c);
        common &= set;
        for (std::size_t i = 0; i < std::size(combinations); ++i) {
            covered[i] = covered[i] && set.meets(combinations[i]);
        }
    }
    return common.any() ||
           std::find(std::begin(covered), std::end(covered), true) != std::end(covered);
}

// The one script of the label's characters that have one, Cyrillic or
// Greek, when every such character is a look-alike letter.
bool whole_script_lookalike(std::span<const char32_t> label, script &which) {
    bool any = false;
    for (const char32_t c : label) {
        const script s = unicode::script_of(c);
        if (goes_with_any(s)) {
            continue;
        }
        if (lookalike_of(c) == 0 || (any && s != which)) {
            return false;
        }
        which = s;
        any = true;
    }
    return any;
}

// Whether every character of the label with a script of its own is of s.
bool written_in(std::span<const char32_t> label, script s) {
    bool any = false;
    for (const char32_t c : label) {
        const script own = unicode::script_of(c);
        if (goes_with_any(own)) {
            continue;
        }
        if (own != s) {
            return false;
        }
        any = true;
    }
    return any;
}

bool one_decimal_system(std::span<const char32_t> label) {
    char32_t zero = 0;
    for (const char32_t c : label) {
        const char32_t own = c >= '0' && c <= '9' ? U'0' : c < 0x80 ? 0 : unicode::decimal_zero(c);
        if (own == 0) {
            continue;
        }
        if (zero != 0 && own != zero) {
            return false;
        }
        zero = own;
    }
    return true;
}

} // namespace

char32_t lookalike_of(char32_t c) {
    const lookalike *const found =
        std::lower_bound(std::begin(lookalikes), std::end(lookalikes), c,
                         [](const lookalike &entry, char32_t key) { return entry.letter < key; });
    return found != std::end(lookalikes) && found->letter == c ? found->latin : 0;
}

bool is_safe_label(std::span<const char32_t> label, std::span<const char32_t> last_label) {
    if (std::all_of(label.begin(), label.end(), [](char32_t c) { return c < 0x80; })) {
        return true;
    }
    if (!highly_restrictive(label) || !one_decimal_system(label)) {
        return false;
    }
    script which = script::Common;
    return !whole_script_lookalike(label, which) || written_in(last_label, which);
}

} // namespace idna::safe_display
