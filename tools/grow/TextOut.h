// Fast text output for the large tables and meshes: numbers by std::to_chars into a buffer flushed in large
// blocks.
#ifndef PEMLO_GROW_TEXT_OUT_H
#define PEMLO_GROW_TEXT_OUT_H

#include <charconv>
#include <cstring>
#include <ostream>
#include <string>

namespace grow {

// Numbers are written in their shortest form that reads back to the same
// value: a float as a float, a double as a double; '.' as the decimal point
// whatever the locale.
class TextOut {
public:
    explicit TextOut(std::ostream& out_) : out(out_) { buffer.reserve(capacity + 256); }
    ~TextOut() { flush(); }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    TextOut& operator<<(char c)
    {
        buffer.push_back(c);
        return spill();
    }
    TextOut& operator<<(const char* text) { return raw(text, std::strlen(text)); }
    TextOut& operator<<(const std::string& text) { return raw(text.data(), text.size()); }
    TextOut& operator<<(int v) { return number(v); }
    TextOut& operator<<(long long v) { return number(v); }
    TextOut& operator<<(unsigned long long v) { return number(v); }
    TextOut& operator<<(unsigned long v) { return number(v); }
    TextOut& operator<<(float v) { return number(v); }
    TextOut& operator<<(double v) { return number(v); }

    void flush()
    {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
    }

private:
    static constexpr std::size_t capacity = 1 << 20;

    template <class T>
    TextOut& number(T v)
    {
        char text[64];
        const std::to_chars_result r = std::to_chars(text, text + sizeof text, v);
        return raw(text, static_cast<std::size_t>(r.ptr - text));
    }
    TextOut& raw(const char* text, std::size_t n)
    {
        buffer.append(text, n);
        return spill();
    }
    TextOut& spill()
    {
        if (buffer.size() >= capacity) flush();
        return *this;
    }

    std::ostream& out;
    std::string buffer;
};

}  // namespace grow

#endif
