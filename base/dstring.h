// DString: the module's own text type.
//
// A single-byte, NUL-terminated text (UTF-8 bytes on this platform) that tells
// a null text (no storage) from an empty one, carries a per-text setting for
// the decimals of appended reals, and grows its storage on demand. Texts are
// built mostly by chained appends:
//
//   DString sql;
//   sql << "select * from tblTask where taspk=" << key << " order by taspk";
//
// Storage layout (shared with the host): the text pointer points at the first
// character of a heap block that begins with a TDStringHeader; the header is
// reached backwards from the pointer. The character area holds capacity + 2
// characters. Invariant: whenever storage exists, capacity >= length + 2.
//
// Number appends, Format, AsInt and AsDouble never depend on the process
// locale: the point is always the decimal separator.
//
// Thread rules: a DString is not shared between threads without outside
// locking. Formatting uses a per-call buffer, so texts on different threads
// may be formatted at the same time.
#pragma once

#include <cstdint>

template <class T>
class VectorI;

#pragma pack(push, 1)
struct TDStringHeader {
    int8_t decimals;   // decimals of appended reals; negative: six (the "%f" default)
    int32_t capacity;  // usable size of the character area minus 2
    int32_t reserved;  // -1 when created, carried over when the block grows
};
#pragma pack(pop)

// The one field. No virtual operations, so a DString is exactly one pointer.
class CDString {
protected:
    char* text_ = nullptr;
};

class DString : public CDString {
public:
    // Largest number of characters one Format call produces.
    static constexpr int kFormatLimit = 9999;

    DString() = default;
    DString(const char* text);  // NOLINT: texts convert implicitly, as in the host
    DString(const DString& other);
    DString(DString&& other) noexcept;
    ~DString();

    // Reading.
    int Length() const;
    bool IsEmpty() const { return Length() == 0; }
    bool IsNull() const { return text_ == nullptr; }
    const char* Text() const;
    char CharAt(int i) const;
    char Last() const;
    int Find(char c) const;
    int FindLast(char c) const;
    int Find(const char* sub, int from) const;
    int Compare(const char* t) const;
    bool operator==(const char* t) const { return Compare(t) == 0; }
    bool operator!=(const char* t) const { return Compare(t) != 0; }
    bool operator==(const DString& t) const { return Compare(t.text_) == 0; }
    bool operator!=(const DString& t) const { return Compare(t.text_) != 0; }
    int AsInt() const;
    double AsDouble() const;

    // The storage header's values; a null text reads decimals 1, capacity 0.
    int Decimals() const;
    int Capacity() const;

    // Writing. All keep the decimals setting of an existing block.
    DString& operator=(const char* text);
    DString& operator=(const DString& other);
    DString& operator=(DString&& other) noexcept;
    DString& operator<<(const char* text);
    DString& operator<<(const DString& text);
    DString& operator<<(char c);
    DString& operator<<(int n);
    DString& operator<<(float x);
    DString& operator<<(double x);
    void SetDecimals(int8_t d);
    // printf-style; replaces the whole content; at most kFormatLimit characters
    // are produced. Returns the number of characters stored.
    int Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FromInt(int n);
    void Reserve(int n);
    // Writable access to position i after making room for i + 2 characters;
    // storing NUL there truncates the text to i characters.
    char& At(int i);
    // Room for n + 10 characters; the caller writes a NUL-terminated result.
    char* Buffer(int n);
    int RemoveFirst(char c);
    void RemoveAll(char c);
    void RemoveChars(const char* set);
    int ReplaceChar(char a, char b);
    // REQUIRES: `what` not empty and `with` not containing `what`.
    int Replace(const char* what, const char* with);
    // Breaks the text into fields at the separator characters of `separators`
    // (a separator at position 0 stays in the first field; empty fields are
    // dropped). Only maxFields = -1 and keepEmpty = false are supported.
    bool Split(const char* separators, VectorI<DString>& fields, int maxFields = -1,
               bool keepEmpty = false) const;

private:
    TDStringHeader* Header() const;
    void AppendBytes(const char* bytes, int n);
    void Assign(const char* bytes, int n);
    void AppendReal(double x);
    void SetLength(int n);
};
