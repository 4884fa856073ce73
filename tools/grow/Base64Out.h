// Base64 text of a byte stream given in pieces, written to an ostream as it comes.
#ifndef PEMLO_GROW_BASE64_OUT_H
#define PEMLO_GROW_BASE64_OUT_H

#include <cstddef>
#include <ostream>

namespace grow {

// Encodes three bytes at a time into a fixed block of text, written out
// whenever it fills and at the end of each piece.
class Base64Out {
public:
    explicit Base64Out(std::ostream& out_) : out(out_) {}

    void write(const char* data, std::size_t n)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
        const unsigned char* const end = p + n;
        // Fill the bytes carried from the last piece first.
        while (carried > 0 && carried < 3 && p < end) carry[carried++] = *p++;
        if (carried == 3) {
            put(carry, 3);
            carried = 0;
        }
        while (end - p >= 3) {
            put(p, 3);
            p += 3;
        }
        while (p < end) carry[carried++] = *p++;
        spill();
    }

    // Writes the last one or two bytes with their padding.
    void finish()
    {
        if (carried > 0) put(carry, carried);
        carried = 0;
        spill();
    }

private:
    static constexpr std::size_t blockSize = 1 << 16;

    void put(const unsigned char* b, int n)
    {
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const unsigned v =
            (unsigned(b[0]) << 16) | (n > 1 ? unsigned(b[1]) << 8 : 0u) | (n > 2 ? unsigned(b[2]) : 0u);
        char* t = text + used;
        t[0] = digits[(v >> 18) & 63];
        t[1] = digits[(v >> 12) & 63];
        t[2] = n > 1 ? digits[(v >> 6) & 63] : '=';
        t[3] = n > 2 ? digits[v & 63] : '=';
        used += 4;
        if (used == blockSize) spill();
    }

    void spill()
    {
        if (used > 0) out.write(text, static_cast<std::streamsize>(used));
        used = 0;
    }

    std::ostream& out;
    char text[blockSize];
    std::size_t used = 0;
    unsigned char carry[3] = {0, 0, 0};
    int carried = 0;
};

}  // namespace grow

#endif
