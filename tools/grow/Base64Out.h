// Base64 text of a byte stream given in pieces, written to an ostream as it comes.
#ifndef PEMLO_GROW_BASE64_OUT_H
#define PEMLO_GROW_BASE64_OUT_H

#include <ostream>
#include <string>

namespace grow {

class Base64Out {
public:
    explicit Base64Out(std::ostream& out_) : out(out_) {}

    void write(const char* data, std::size_t n)
    {
        text.clear();
        for (std::size_t i = 0; i < n; ++i) {
            carry[carried++] = static_cast<unsigned char>(data[i]);
            if (carried == 3) {
                put(3);
                carried = 0;
            }
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    // Writes the last one or two bytes with their padding.
    void finish()
    {
        text.clear();
        if (carried > 0) put(carried);
        carried = 0;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

private:
    void put(int n)
    {
        static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const unsigned v = (unsigned(carry[0]) << 16) | (n > 1 ? unsigned(carry[1]) << 8 : 0u) |
                           (n > 2 ? unsigned(carry[2]) : 0u);
        text.push_back(digits[(v >> 18) & 63]);
        text.push_back(digits[(v >> 12) & 63]);
        text.push_back(n > 1 ? digits[(v >> 6) & 63] : '=');
        text.push_back(n > 2 ? digits[v & 63] : '=');
    }

    std::ostream& out;
    std::string text;
    unsigned char carry[3] = {0, 0, 0};
    int carried = 0;
};

}  // namespace grow

#endif
