// The framework's string and array collections.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

// Holds text in a std::string and lists in std::vectors, behind int sizes and indexes. Element
// reads go through a checked at(), so a bad index throws std::out_of_range instead of touching
// memory outside the list. The string array stores its own copies, while the pointer array stores
// bare addresses.
class CString {
  public:
    CString() = default;
    CString(LPCSTR text) : text_(text ? text : "") {}  // NOLINT: converts like the framework's
    CString(const std::string& text) : text_(text) {}  // NOLINT
    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    void Empty() { text_.clear(); }
    // The pointer stays valid only until this string is next modified or destroyed.
    operator LPCSTR() const { return text_.c_str(); }  // NOLINT
    // The implicit this counts as argument 1, so the format is 2 and the checked values start at
    // 3.
    void Format(LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    CString& operator+=(const CString& other) {
        text_ += other.text_;
        return *this;
    }
    bool operator==(const CString& other) const { return text_ == other.text_; }
    // Null compares equal to an empty string, matching the constructor.
    bool operator==(LPCSTR other) const { return text_ == (other ? other : ""); }

  private:
    std::string text_;
};

class CStringArray {
  public:
    int GetSize() const { return static_cast<int>(items_.size()); }
    int GetCount() const { return GetSize(); }
    // Gives -1 when empty, so a loop up to and including it runs zero times.
    int GetUpperBound() const { return GetSize() - 1; }
    // The grow-by argument is a capacity hint; -1 keeps the current one.
    void SetSize(int newSize, int growBy = -1);
    void SetAtGrow(int index, const CString& item);
    int Add(const CString& item);
    // A negative index becomes a huge size_t and throws too.
    const CString& GetAt(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    const CString& operator[](int index) const { return GetAt(index); }
    void RemoveAll() { items_.clear(); }

  private:
    std::vector<CString> items_;
};

class CPtrArray {
  public:
    int GetSize() const { return static_cast<int>(items_.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    void SetSize(int newSize, int growBy = -1);
    void SetAtGrow(int index, void* item);
    void SetAt(int index, void* item) { items_.at(static_cast<std::size_t>(index)) = item; }
    int Add(void* item);
    void* GetAt(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    void* operator[](int index) const { return GetAt(index); }
    // Drops the pointers without deleting what they point to.
    void RemoveAll() { items_.clear(); }

  private:
    std::vector<void*> items_;
};
