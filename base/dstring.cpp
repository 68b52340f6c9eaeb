/*
 * Implements DString on a heap block whose header sits just before the text pointer. AllocateBlock
 * and FreeBlock hand out and take back the text address, and Header steps back kHeaderSize bytes
 * to reach the decimals, capacity and reserved fields. Every write goes through Reserve, which
 * creates or grows the block; bytes are then copied in and SetLength writes the closing NUL.
 * Number appends use to_chars, and Format runs vsnprintf under a per-thread switch to the C
 * locale, so output never takes the user's decimal separator. Reading functions treat a null text
 * as empty.
 */
#include "base/dstring.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "base/vector.h"

namespace {

// The shared text that Text() gives for null and empty texts; never written.
const char kEmpty[] = "";

// The header is packed (1 + 4 + 4 bytes), so the text starts 9 bytes into the block.
constexpr int kHeaderSize = static_cast<int>(sizeof(TDStringHeader));

char* AllocateBlock(int capacity, int8_t decimals, int32_t reserved) {
    char* block = new char[kHeaderSize + capacity + 2];
    auto* header = reinterpret_cast<TDStringHeader*>(block);
    header->decimals = decimals;
    header->capacity = capacity;
    header->reserved = reserved;
    char* text = block + kHeaderSize;
    // A new block holds an empty text, not a null one.
    text[0] = '\0';
    return text;
}

void FreeBlock(char* text) {
    // The block starts kHeaderSize bytes before the text, so that address is what gets deleted.
    if (text != nullptr) delete[] (text - kHeaderSize);
}

// The "C" locale, for formatting and parsing that must not follow the user's
// locale (Qt applications set the process locale from the environment).
locale_t CLocale() {
    // Created once, on first use, and kept for the life of the process.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Switches the calling thread to the "C" locale for the lifetime of the guard.
class CLocaleGuard {
public:
    // uselocale changes only the calling thread's locale, so formatting on other threads is
    // unaffected; the destructor restores the previous one.
    CLocaleGuard() : previous_(uselocale(CLocale())) {}
    ~CLocaleGuard() { uselocale(previous_); }

private:
    locale_t previous_;
};

}  // namespace

DString::DString(const char* text) {
    // A null argument leaves the text null, with no block.
    if (text != nullptr) Assign(text, static_cast<int>(std::strlen(text)));
}

DString::DString(const DString& other) {
    // The copy gets decimals 1: the setting belongs to the block, not the text.
    if (other.text_ != nullptr) Assign(other.text_, other.Length());
}

DString::DString(DString&& other) noexcept {
    // Taking the block over must read as a copy: a fresh text has decimals 1.
    text_ = other.text_;
    other.text_ = nullptr;
    if (text_ != nullptr) Header()->decimals = 1;
}

DString::~DString() {
    FreeBlock(text_);
    text_ = nullptr;
}

TDStringHeader* DString::Header() const {
    return reinterpret_cast<TDStringHeader*>(text_ - kHeaderSize);
}

int DString::Length() const {
    return text_ == nullptr ? 0 : static_cast<int>(std::strlen(text_));
}

const char* DString::Text() const {
    // Never returns null, so the result can go straight to C functions.
    return (text_ == nullptr || text_[0] == '\0') ? kEmpty : text_;
}

char DString::CharAt(int i) const {
    if (text_ == nullptr || i < 0 || i >= Length()) return '\0';
    return text_[i];
}

char DString::Last() const {
    int n = Length();
    return n == 0 ? '\0' : text_[n - 1];
}

int DString::Find(char c) const {
    // Searching for NUL gives -1 rather than the terminator position strchr would report.
    if (text_ == nullptr || c == '\0') return -1;
    const char* p = std::strchr(text_, c);
    return p == nullptr ? -1 : static_cast<int>(p - text_);
}

int DString::FindLast(char c) const {
    if (text_ == nullptr || c == '\0') return -1;
    const char* p = std::strrchr(text_, c);
    return p == nullptr ? -1 : static_cast<int>(p - text_);
}

int DString::Find(const char* sub, int from) const {
    if (text_ == nullptr || sub == nullptr) return -1;
    if (from < 0) from = 0;
    // from equal to Length searches the empty tail, so only an empty sub is found there.
    if (from > Length()) return -1;
    const char* p = std::strstr(text_ + from, sub);
    return p == nullptr ? -1 : static_cast<int>(p - text_);
}

int DString::Compare(const char* t) const {
    if (t == nullptr) return IsEmpty() ? 0 : 1;
    if (IsEmpty()) return t[0] == '\0' ? 0 : 1;
    return std::strcmp(text_, t);
}

int DString::AsInt() const {
    if (IsEmpty()) return 0;
    errno = 0;
    // Reads leading digits only: "12abc" gives 12 and "abc" gives 0; "3000000000" is clamped below
    // to INT_MAX.
    long long v = std::strtoll(text_, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double DString::AsDouble() const {
    if (IsEmpty()) return 0;
    // With the C locale, "2.5" reads as 2.5 whatever the user's locale.
    return strtod_l(text_, nullptr, CLocale());
}

int DString::Decimals() const { return text_ == nullptr ? 1 : Header()->decimals; }

int DString::Capacity() const { return text_ == nullptr ? 0 : Header()->capacity; }

void DString::Reserve(int n) {
    if (n < 0) n = 0;
    // Two bytes beyond the requested length are always asked for, which keeps capacity >= length +
    // 2.
    int need = n + 2;
    if (text_ == nullptr) {
        // A fresh block gets decimals 1 and reserved -1; Reserve(10) gives need 12 and capacity
        // 23.
        text_ = AllocateBlock(need + 11, 1, -1);
        return;
    }
    TDStringHeader* header = Header();
    // With enough room nothing moves, so earlier pointers into the text stay valid.
    if (header->capacity >= need) return;
    // Grows by 30% plus 11: Reserve(28) gives need 30 and capacity 50.
    int capacity = static_cast<int>(need * 1.3 + 11);
    char* grown = AllocateBlock(capacity, header->decimals, header->reserved);
    // Copies the whole old character area (capacity + 2 bytes), which holds the text and its NUL.
    std::memcpy(grown, text_, static_cast<size_t>(header->capacity) + 2);
    FreeBlock(text_);
    // From here on, pointers taken earlier from Text, Buffer or At refer to freed storage.
    text_ = grown;
}

// Needs storage: each caller reserves or checks for a block first.
void DString::SetLength(int n) { text_[n] = '\0'; }

void DString::Assign(const char* bytes, int n) {
    Reserve(n);
    // memmove, because the source may overlap the destination.
    std::memmove(text_, bytes, static_cast<size_t>(n));
    SetLength(n);
}

void DString::AppendBytes(const char* bytes, int n) {
    if (n <= 0) return;
    int length = Length();
    if (text_ != nullptr && bytes >= text_ && bytes <= text_ + Capacity() + 2) {
        // Appending a part of this text to itself: copy it out of the old block first.
        DString copy;
        copy.Assign(bytes, n);
        AppendBytes(copy.text_, n);
        return;
    }
    Reserve(length + n);
    std::memcpy(text_ + length, bytes, static_cast<size_t>(n));
    SetLength(length + n);
}

DString& DString::operator=(const char* text) {
    if (text == nullptr) {
        // A null source empties an existing block but leaves a null text null; either way the
        // decimals setting is kept.
        if (text_ != nullptr) SetLength(0);
        return *this;
    }
    Assign(text, static_cast<int>(std::strlen(text)));
    return *this;
}

DString& DString::operator=(const DString& other) {
    if (this == &other) return *this;
    if (other.IsEmpty()) {
        if (text_ != nullptr) SetLength(0);
        return *this;
    }
    Assign(other.text_, other.Length());
    return *this;
}

DString& DString::operator=(DString&& other) noexcept {
    if (this == &other) return *this;
    // Reads as a copy would: an empty or null source empties an existing
    // block and leaves a null text null, and the target keeps its decimals.
    if (other.IsEmpty()) {
        if (text_ != nullptr) SetLength(0);
        return *this;
    }
    int8_t decimals = text_ != nullptr ? Header()->decimals : 1;
    FreeBlock(text_);
    text_ = other.text_;
    other.text_ = nullptr;
    // The taken-over block gets the target's old decimals, or 1 when the target had no block.
    Header()->decimals = decimals;
    return *this;
}

DString& DString::operator<<(const char* text) {
    if (text != nullptr) AppendBytes(text, static_cast<int>(std::strlen(text)));
    return *this;
}

DString& DString::operator<<(const DString& text) {
    if (text.text_ != nullptr) AppendBytes(text.text_, text.Length());
    return *this;
}

DString& DString::operator<<(char c) {
    if (c != '\0') AppendBytes(&c, 1);
    return *this;
}

DString& DString::operator<<(int n) {
    char digits[16];
    // 16 characters hold any int; "-2147483648" needs 11.
    auto result = std::to_chars(digits, digits + sizeof digits, n);
    AppendBytes(digits, static_cast<int>(result.ptr - digits));
    return *this;
}

void DString::AppendReal(double x) {
    // "%.<d>f", or "%f" (six decimals) when the setting is negative.
    int d = Decimals();
    if (d < 0) d = 6;
    // Large enough for any double in fixed notation with up to 127 decimals.
    std::array<char, 512> digits;
    auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), x, std::chars_format::fixed, d);
    // When the conversion fails, nothing is appended.
    if (result.ec != std::errc()) return;
    AppendBytes(digits.data(), static_cast<int>(result.ptr - digits.data()));
}

DString& DString::operator<<(float x) {
    AppendReal(static_cast<double>(x));
    return *this;
}

DString& DString::operator<<(double x) {
    AppendReal(x);
    return *this;
}

void DString::SetDecimals(int8_t d) {
    // A null text first gets an empty block so the setting has somewhere to live: SetDecimals(2)
    // then << 3.14159 gives "3.14".
    if (text_ == nullptr) Reserve(0);
    Header()->decimals = d;
}

int DString::Format(const char* fmt, ...) {
    std::array<char, kFormatLimit + 1> buffer;
    va_list args;
    va_start(args, fmt);
    int produced;
    {
        CLocaleGuard c_locale;
        // vsnprintf returns the length it would have written; the extra byte of the buffer holds
        // the NUL.
        produced = std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    }
    va_end(args);
    // An encoding error leaves the text empty.
    if (produced < 0) produced = 0;
    // A 12000-character result is stored as its first 9999 characters.
    if (produced > kFormatLimit) produced = kFormatLimit;
    Assign(buffer.data(), produced);
    return produced;
}

void DString::FromInt(int n) {
    // Replaces the content with the number and keeps the block's decimals.
    if (text_ != nullptr) SetLength(0);
    *this << n;
}

char& DString::At(int i) {
    int length = Length();
    // Never shrinks the block: it reserves the larger of i + 2 and the current length.
    Reserve(i + 2 > length ? i + 2 : length);
    return text_[i];
}

char* DString::Buffer(int n) {
    // Afterwards the capacity is at least n + 12.
    Reserve(n + 10 > Length() ? n + 10 : Length());
    return text_;
}

int DString::RemoveFirst(char c) {
    int at = Find(c);
    if (at < 0) return 0;
    // Moves the tail, NUL included, one place left; only the first occurrence goes, and the return
    // value is 1 or 0.
    std::memmove(text_ + at, text_ + at + 1, std::strlen(text_ + at + 1) + 1);
    return 1;
}

void DString::RemoveAll(char c) {
    if (text_ == nullptr || c == '\0') return;
    char* out = text_;
    for (const char* in = text_; *in != '\0'; ++in) {
        // Compacts in place; the text never grows.
        if (*in != c) *out++ = *in;
    }
    *out = '\0';
}

void DString::RemoveChars(const char* set) {
    if (set == nullptr) return;
    // Each character of set is removed in turn over the whole text.
    for (; *set != '\0'; ++set) RemoveAll(*set);
}

int DString::ReplaceChar(char a, char b) {
    if (text_ == nullptr || a == '\0' || a == b) return 0;
    int count = 0;
    for (char* p = text_; *p != '\0'; ++p) {
        if (*p == a) {
            *p = b;
            ++count;
        }
    }
    // Replacing by NUL truncates the text, as repeated writes from the end would.
    return count;
}

int DString::Replace(const char* what, const char* with) {
    if (text_ == nullptr || what == nullptr || what[0] == '\0') return 0;
    if (with == nullptr) with = "";
    // The search restarts at position 0 after each replacement; a `with` that
    // contains `what` would never end, so refuse it.
    if (std::strstr(with, what) != nullptr) return 0;
    int count = 0;
    int what_length = static_cast<int>(std::strlen(what));
    int at;
    // Restarts at 0 after each replacement: "abab" with "ab" to "x" becomes "xab", then "xx", and
    // the count is 2.
    while ((at = Find(what, 0)) >= 0) {
        DString rebuilt;
        rebuilt.AppendBytes(text_, at);
        rebuilt << with << (text_ + at + what_length);
        // The rebuilt text is copied back into this block, which grows if needed.
        Assign(rebuilt.Text(), rebuilt.Length());
        ++count;
    }
    return count;
}

bool DString::Split(const char* separators, VectorI<DString>& fields, int /*maxFields*/,
                    bool /*keepEmpty*/) const {
    fields.Clear();
    // An empty or null text gives no fields and still returns true.
    if (IsEmpty()) return true;
    const char* set = separators == nullptr ? "" : separators;
    int length = Length();
    int field_start = 0;
    auto add_field = [&](int end) {
        // Empty fields are dropped: "a,,b" split at "," gives "a" and "b".
        if (end > field_start) {
            DString* field = fields.AddNew(-1);
            field->Assign(text_ + field_start, end - field_start);
        }
    };
    // Starting at 1 keeps a leading separator in the first field: ",a,b" gives ",a" and "b".
    for (int i = 1; i < length; ++i) {
        if (set[0] != '\0' && std::strchr(set, text_[i]) != nullptr) {
            add_field(i);
            field_start = i + 1;
        }
    }
    add_field(length);
    // Always reports success.
    return true;
}
