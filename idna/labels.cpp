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
    std::string_view labels[max_labels];
} label_table;

} // namespace

char *copy_label(char *dst, const char *src, std::size_t len) {
    assert(src != NULL);
    assert(dst != NULL);
    const std::size_t copied = std::min(len, label_slot_size - 1);
    std::memcpy(dst, src, copied);
    dst[copied] = '\0';
    return dst;
}

// A name of more than max_labels labels, or with a label longer than a
// slot holds, is refused rather than cut: the caller would otherwise go on
// with another, shorter name.
bool split_labels(const char *name, std::span<const std::string_view> &labels) {
    std::size_t count = 0;
    bool too_long = false;
    const char *at = name;
    while (*at != '\0' && count < max_labels) {
        const char *end = at;
        while (*end != '\0' && *end != '.') {
            ++end;
        }
        const auto length = static_cast<std::size_t>(end - at);
        too_long = too_long || length >= label_slot_size;
        const char *slot = copy_label(label_table.slots[count], at, length);
        label_table.labels[count++] = {slot, std::min(length, label_slot_size - 1)};
        at = *end == '.' ? end + 1 : end;
    }
    TRACE(3, "split_labels: `%s', %d labels\n", name, static_cast<int>(count));
    labels = {label_table.labels, count};
    if (too_long) {
        idna_last_error = IDNA_ERR_LABEL_TOO_LONG;
        return false;
    }
    if (*at != '\0') {
        idna_last_error = IDNA_ERR_TOO_MANY_LABELS;
        return false;
    }
    return true;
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
