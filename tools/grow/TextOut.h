// Fast text output for the large tables and meshes: numbers by std::to_chars straight into a fixed buffer
// flushed in large blocks.
#ifndef PEMLO_GROW_TEXT_OUT_H
#define PEMLO_GROW_TEXT_OUT_H

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

namespace grow {

// The shortest text of `v` that reads back to the same value, exactly as
// std::to_chars(at, at + 32, v) writes it, at `at` (room for 32 characters);
// returns its end. Whole numbers below 10^4 in magnitude, which the tables
// are full of, skip the shortest-digits search: their shortest text is their
// integer's (and "-0" for negative zero).
template <class T>
char* shortestText(char* at, T v)
{
    if (v > T(-10000) && v < T(10000)) {
        const int whole = static_cast<int>(v);
        if (static_cast<T>(whole) == v) {
            if (whole == 0 && std::signbit(v)) {
                at[0] = '-';
                at[1] = '0';
                return at + 2;
            }
            return std::to_chars(at, at + 32, whole).ptr;
        }
    }
    return std::to_chars(at, at + 32, v).ptr;
}

// `v` with two decimals appended to `text`, exactly as printf's "%.2f" and a
// stream set to std::fixed with precision 2 write it (both round the exact
// binary value to nearest), without the stream's locale and facet calls.
inline void appendFixedTwo(std::string& text, double v)
{
    char digits[400];  // 308 integer digits, sign, point and decimals at most
    const std::to_chars_result r =
        std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 2);
    text.append(digits, static_cast<std::size_t>(r.ptr - digits));
}

// Numbers are written in their shortest form that reads back to the same
// value: a float as a float, a double as a double; '.' as the decimal point
// whatever the locale. A value met again (a normal shared by the vertices of
// a cross-section, a direction along a straight axis) takes its text from a
// small table of the latest ones instead of being formatted again.
class TextOut {
public:
    explicit TextOut(std::ostream& out_) : out(out_), start(new char[capacity + room]), at(start.get()) {}
    ~TextOut() { flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    TextOut& operator<<(char c)
    {
        *at++ = c;
        return spill();
    }
    TextOut& operator<<(const char* text) { return raw(text, std::strlen(text)); }
    TextOut& operator<<(const std::string& text) { return raw(text.data(), text.size()); }
    TextOut& operator<<(int v) { return integer(v); }
    TextOut& operator<<(long long v) { return integer(v); }
    TextOut& operator<<(unsigned long long v) { return integer(v); }
    TextOut& operator<<(unsigned long v) { return integer(v); }
    TextOut& operator<<(float v) { return real<std::uint32_t>(v, floats); }
    TextOut& operator<<(double v) { return real<std::uint64_t>(v, doubles); }

    // " i//i": an OBJ corner's vertex and normal, the number formatted once.
    void indexPair(unsigned long long i)
    {
        *at++ = ' ';
        char* const first = at;
        at = std::to_chars(at, at + room, i).ptr;
        const std::size_t n = static_cast<std::size_t>(at - first);
        at[0] = '/';
        at[1] = '/';
        std::memcpy(at + 2, first, n);
        at += 2 + n;
        spill();
    }

    void flush()
    {
        out.write(start.get(), static_cast<std::streamsize>(at - start.get()));
        at = start.get();
    }

private:
    static constexpr std::size_t capacity = 1 << 20;
    static constexpr std::size_t room = 64;  // past capacity: a number's longest text fits
    static constexpr int memoBits = 12;

    struct Memo {
        std::uint64_t key;
        unsigned char length;  // 0: empty
        char text[31];
    };
    using Memos = std::unique_ptr<Memo[]>;

    template <class T>
    TextOut& integer(T v)
    {
        at = std::to_chars(at, at + room, v).ptr;
        return spill();
    }

    template <class Bits, class T>
    TextOut& real(T v, Memos& memos)
    {
        Bits bits;
        std::memcpy(&bits, &v, sizeof bits);
        if (!memos) memos.reset(new Memo[std::size_t(1) << memoBits]());
        Memo& m = memos[(std::uint64_t(bits) * 0x9E3779B97F4A7C15ull) >> (64 - memoBits)];
        if (m.length != 0 && m.key == bits) {
            std::memcpy(at, m.text, sizeof m.text);
            at += m.length;
            return spill();
        }
        char* const end = shortestText(at, v);
        m.key = bits;
        m.length = static_cast<unsigned char>(end - at);
        std::memcpy(m.text, at, sizeof m.text);
        at = end;
        return spill();
    }

    TextOut& raw(const char* text, std::size_t n)
    {
        if (n > room) {
            if (static_cast<std::size_t>(at - start.get()) + n > capacity) flush();
            if (n >= capacity) {
                out.write(text, static_cast<std::streamsize>(n));
                return *this;
            }
        }
        std::memcpy(at, text, n);
        at += n;
        return spill();
    }

    TextOut& spill()
    {
        if (static_cast<std::size_t>(at - start.get()) >= capacity) flush();
        return *this;
    }

    std::ostream& out;
    std::unique_ptr<char[]> start;
    char* at;
    Memos floats;
    Memos doubles;
};

}  // namespace grow

#endif
