// SPDX-License-Identifier: MIT
// The names a caller protects from look-alikes (IDNA_display_new): each
// name taken from the code page and processed as UTS #46 does, its labels
// kept with their skeletons in one block of the C library's heap, which
// IDNA_display_free gives back. The working storage of the processing
// (some 24 KB) lies in that block too while it is made, not on the stack.
#include "display.h"
#include "internal.h"

#include "unicode/safe_display.h"
#include "unicode/uts46/process.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>

namespace {

using text = std::span<const char32_t>;
using idna::uts46::processed;

// The working storage of one name: the name processed.
struct scratch {
    processed name;
};

// The labels of a name, processed with no check but UTS #46's validity
// into work.name; the empty label that a final dot leaves is dropped, any
// other is refused.
int32_t take(const platform::codepage &code_page, const char *name, scratch &work,
             std::size_t &labels) {
    processed &result = work.name;
    if (const int32_t error =
            idna::uts46::process(code_page, name, std::strlen(name), {}, result)) {
        return error;
    }
    if (result.size > 0 && result.text[result.size - 1] == U'.') {
        --result.size;
    }
    const text all(result.text, result.size);
    labels = static_cast<std::size_t>(std::count(all.begin(), all.end(), U'.')) + 1;
    if (all.empty() || all.front() == U'.' ||
        std::adjacent_find(all.begin(), all.end(), [](char32_t a, char32_t b) {
            return a == U'.' && b == U'.';
        }) != all.end()) {
        return IDNA_ERR_EMPTY_LABEL;
    }
    return labels > idna::display::max_protected_labels ? IDNA_ERR_NAME_TOO_LONG : IDNA_ERR_OK;
}

// Calls each(label) for the labels of a processed name.
template <typename Each> void for_labels(const processed &name, Each &&each) {
    const char32_t *start = name.text;
    const char32_t *const end = name.text + name.size;
    for (;;) {
        const char32_t *const dot = std::find(start, end, U'.');
        each(text(start, dot));
        if (dot == end) {
            return;
        }
        start = dot + 1;
    }
}

std::size_t skeleton_size(text label) {
    std::size_t size = 0;
    idna::safe_display::protection_skeleton(label, [&](char32_t) { ++size; });
    return size;
}

} // namespace

IDNA_display *IDNA_display_new(uint32_t code_page, const char *const *names, uint32_t count,
                               int32_t *error) {
    int32_t failure = IDNA_ERR_OK;
    platform::codepage converter;
    std::size_t labels = 0;
    // The block holds the working storage alone while the names are
    // measured, then the object with its entries and pool and the working
    // storage after them while they are written, and then the object
    // alone.
    void *block = nullptr;
    // First the room that the names take, then the names.
    std::size_t pool_size = 0;
    if ((failure = idna::detail::reentrant_codepage(code_page, converter)) == IDNA_ERR_OK) {
        block = std::malloc(sizeof(scratch));
        failure = block == nullptr ? IDNA_ERR_NO_MEMORY : IDNA_ERR_OK;
    }
    if (failure == IDNA_ERR_OK) {
        scratch &work = *new (block) scratch;
        for (uint32_t i = 0; i < count && failure == IDNA_ERR_OK; ++i) {
            if ((failure = take(converter, names[i], work, labels)) == IDNA_ERR_OK) {
                for_labels(work.name, [&](text label) {
                    pool_size += 2 + label.size() + skeleton_size(label);
                });
            }
        }
    }
    // The entries after the object, at their alignment (which the object's
    // size need not keep: 32-bit Windows aligns 64-bit integers to 8), the
    // pool after them, and the working storage after the pool.
    constexpr std::size_t entries_at = (sizeof(IDNA_display) + alignof(IDNA_display::entry) - 1) /
                                       alignof(IDNA_display::entry) * alignof(IDNA_display::entry);
    const std::size_t head = entries_at + sizeof(IDNA_display::entry) * count;
    static_assert(sizeof(IDNA_display::entry) % alignof(char32_t) == 0);
    const std::size_t size = head + sizeof(char32_t) * pool_size;
    const std::size_t scratch_at =
        (size + alignof(scratch) - 1) / alignof(scratch) * alignof(scratch);
    if (failure == IDNA_ERR_OK) {
        void *const grown = std::realloc(block, scratch_at + sizeof(scratch));
        failure = grown == nullptr ? IDNA_ERR_NO_MEMORY : IDNA_ERR_OK;
        block = grown != nullptr ? grown : block;
    }
    if (failure != IDNA_ERR_OK) {
        std::free(block);
        if (error != nullptr) {
            *error = failure;
        }
        return nullptr;
    }
    auto *bytes = static_cast<unsigned char *>(block);
    scratch &work = *new (bytes + scratch_at) scratch;
    auto *entries = reinterpret_cast<IDNA_display::entry *>(bytes + entries_at);
    auto *pool = reinterpret_cast<char32_t *>(bytes + head);
    std::size_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Taken once already: it succeeds as it did.
        take(converter, names[i], work, labels);
        IDNA_display::entry &entry = entries[i];
        entry.offset = static_cast<uint32_t>(used);
        entry.labels = static_cast<uint32_t>(labels);
        bool first = true;
        for_labels(work.name, [&](text label) {
            if (first) {
                entry.first_hash = idna::display::skeleton_hash(label);
                first = false;
            }
            pool[used++] = static_cast<char32_t>(label.size());
            used =
                static_cast<std::size_t>(std::copy(label.begin(), label.end(), pool + used) - pool);
            char32_t *const skeleton_length = pool + used++;
            const std::size_t start = used;
            idna::safe_display::protection_skeleton(label, [&](char32_t c) { pool[used++] = c; });
            *skeleton_length = static_cast<char32_t>(used - start);
        });
    }
    // By their first labels' hashes, for the lookups' binary search; a heap
    // sort, which needs no recursion (std::sort's), so that the bound of
    // the stack holds for any count. The order of equal hashes does not
    // matter: the lookups try each.
    const auto by_hash = [](const IDNA_display::entry &a, const IDNA_display::entry &b) {
        return a.first_hash < b.first_hash;
    };
    std::make_heap(entries, entries + count, by_hash);
    std::sort_heap(entries, entries + count, by_hash);
    // The working storage given back; a block that cannot shrink stays as
    // it is.
    if (void *const shrunk = std::realloc(block, size); shrunk != nullptr) {
        block = shrunk;
    }
    auto *const display = static_cast<IDNA_display *>(block);
    bytes = static_cast<unsigned char *>(block);
    display->entries = reinterpret_cast<IDNA_display::entry *>(bytes + entries_at);
    display->count = count;
    display->pool = reinterpret_cast<char32_t *>(bytes + head);
    if (error != nullptr) {
        *error = IDNA_ERR_OK;
    }
    return display;
}

void IDNA_display_free(IDNA_display *display) {
    std::free(display);
}
