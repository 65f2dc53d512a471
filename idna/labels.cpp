// Host names as labels: the split into label_table and the reassembly of
// converted labels in the caller's buffer.
#include "internal.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

namespace {

struct {
    char slots[max_labels][label_slot_size];
    char *list[max_labels + 1];
} label_table;

} // namespace

char *copy_label(char *dst, const char *src, int len) {
    assert(src != NULL);
    assert(dst != NULL);
    assert(len > 0);
    const auto bound = static_cast<std::size_t>(len);
    if (std::memchr(src, '\0', bound) != nullptr) {
        std::strcpy(dst, src);
    } else {
        std::memcpy(dst, src, bound);
        dst[bound - 1] = '\0';
    }
    return dst;
}

// A name of more than max_labels labels, or with a label longer than a
// slot holds, is refused rather than cut: the caller would otherwise go on
// with another, shorter name.
char **split_labels(const char *name) {
    int count = 0;
    bool too_long = false;
    const char *at = name;
    while (*at != '\0' && count < max_labels) {
        char *slot = label_table.slots[count];
        const std::size_t length = std::strcspn(at, ".");
        const auto bound = static_cast<int>(std::min<std::size_t>(length + 1, label_slot_size));
        copy_label(slot, at, bound);
        too_long = too_long || length >= label_slot_size;
        label_table.list[count++] = slot;
        at += length;
        if (*at == '.') {
            ++at;
        }
    }
    label_table.list[count] = nullptr;
    TRACE(3, "split_labels: `%s', %d labels\n", name, count);
    if (too_long) {
        idna_last_error = IDNA_ERR_LABEL_TOO_LONG;
        return nullptr;
    }
    if (*at != '\0') {
        idna_last_error = IDNA_ERR_TOO_MANY_LABELS;
        return nullptr;
    }
    return label_table.list;
}

bool append_label(char *name, uint32_t capacity, uint32_t &written, std::string_view prefix,
                  std::string_view text) {
    const std::size_t length = prefix.size() + text.size() + 1;
    if (length > capacity - written) {
        idna_last_error = IDNA_ERR_NO_ROOM;
        return false;
    }
    char *out = std::copy(prefix.begin(), prefix.end(), name + written);
    out = std::copy(text.begin(), text.end(), out);
    *out = '.';
    written += static_cast<uint32_t>(length);
    return true;
}

bool finish_name(char *name, uint32_t capacity, uint32_t written, uint32_t &size) {
    if (capacity == 0) {
        idna_last_error = IDNA_ERR_NO_ROOM;
        return false;
    }
    size = written == 0 ? 0 : written - 1;
    name[size] = '\0';
    return true;
}
