// CString formatting and the framework's string and pointer arrays.
#include <cstdarg>
#include <cstdio>

#include "afx/afxstr.h"

// Formats text in two passes, measuring and then writing, and gives both array classes their
// sizing through two shared templates that ignore negative sizes and indexes.
void CString::Format(LPCSTR format, ...) {
    if (format == nullptr) {
        text_.clear();
        return;
    }
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // writing pass.
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed < 0) {
        text_.clear();
    } else {
        // The extra byte takes the terminating null: "abc" needs 3, gets 4 and is cut back to 3.
        // Writing to a separate string keeps arguments that point into text_ valid meanwhile.
        std::string out(static_cast<std::size_t>(needed) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<std::size_t>(needed));
        text_ = std::move(out);
    }
    va_end(args);
}

namespace {

template <typename Items>
void Resize(Items& items, int newSize, int growBy) {
    if (newSize < 0) {
        return;
    }
    // Spare room only: size 10 with growBy 5 reserves 15 places but holds 10 items.
    if (growBy > 0) {
        items.reserve(static_cast<std::size_t>(newSize) + static_cast<std::size_t>(growBy));
    }
    items.resize(static_cast<std::size_t>(newSize));
}

template <typename Items, typename Item>
void SetGrow(Items& items, int index, const Item& item) {
    if (index < 0) {
        return;
    }
    const auto at = static_cast<std::size_t>(index);
    // Setting index 5 of a two-item array grows it to 6, leaving 2 to 4 with default values.
    if (at >= items.size()) {
        items.resize(at + 1);
    }
    items[at] = item;
}

}  // namespace

void CStringArray::SetSize(int newSize, int growBy) {
    Resize(items_, newSize, growBy);
}

void CStringArray::SetAtGrow(int index, const CString& item) {
    SetGrow(items_, index, item);
}

int CStringArray::Add(const CString& item) {
    items_.push_back(item);
    return GetUpperBound();
}

void CPtrArray::SetSize(int newSize, int growBy) {
    Resize(items_, newSize, growBy);
}

void CPtrArray::SetAtGrow(int index, void* item) {
    SetGrow(items_, index, item);
}

int CPtrArray::Add(void* item) {
    items_.push_back(item);
    return GetUpperBound();
}
