// Reading a binary PLY file back generically from its header, for the tests of the files pemlo-grow writes.
#ifndef PEMLO_TESTS_GROW_PLY_READER_H
#define PEMLO_TESTS_GROW_PLY_READER_H

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/grow/GrowRun.h"

namespace growtest {

// A PLY file's elements, read generically from its header.
struct Ply {
    // For a list the entries' type ends up in `type` and the type of the count in front of them in
    // `countType`. A scalar leaves `countType` empty, which is how plyOf tells the two apart.
    struct Property {
        std::string name, type, countType;  // countType set for a list
    };
    struct Element {
        std::string name;
        std::size_t count;
        std::vector<Property> properties;
        // One map per record, from property name to values. A scalar is a vector of one; a list
        // with a count of 0 adds no key.
        std::vector<std::map<std::string, std::vector<double>>> records;
    };
    std::vector<Element> elements;
    std::vector<std::string> comments;  // each without "comment "
};

// Names not listed count as 4 bytes, which covers int, uint and float.
inline std::size_t sizeOf(const std::string& type)
{
    if (type == "char" || type == "uchar") return 1;
    if (type == "short" || type == "ushort") return 2;
    if (type == "double") return 8;
    return 4;
}

// Decodes uchar, int and float; another type fails the test and reads as 0. The bytes are copied
// with memcpy because a value after a uchar may sit at an unaligned address.
inline double valueAt(const std::string& type, const char* p)
{
    if (type == "uchar") return static_cast<unsigned char>(*p);
    if (type == "int") {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    if (type == "float") {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    ADD_FAILURE() << "unexpected PLY type " << type;
    return 0.0;
}

inline Ply plyOf(const std::string& bytes)
{
    const std::size_t end = bytes.find("end_header\n");
    std::istringstream header(bytes.substr(0, end));
    Ply ply;
    EXPECT_NE(bytes.find("format binary_little_endian 1.0\n"), std::string::npos);
    for (std::string line; std::getline(header, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "comment") {
            ply.comments.push_back(line.substr(std::strlen("comment ")));
        } else if (word == "element") {
            Ply::Element e;
            words >> e.name >> e.count;
            ply.elements.push_back(e);
        } else if (word == "property") {
            Ply::Property p;
            words >> p.type;
            // In "property list uchar int name", `type` first holds "list", then `countType`
            // becomes uchar and `type` int.
            if (p.type == "list") words >> p.countType >> p.type;
            words >> p.name;
            // A property belongs to the latest element line, so an element must come before it.
            ply.elements.back().properties.push_back(p);
        }
    }
    const char* at = bytes.data() + end + std::strlen("end_header\n");
    for (Ply::Element& e : ply.elements) {
        for (std::size_t i = 0; i < e.count; ++i) {
            std::map<std::string, std::vector<double>> record;
            for (const Ply::Property& p : e.properties) {
                std::size_t n = 1;
                if (!p.countType.empty()) {
                    n = static_cast<std::size_t>(valueAt(p.countType, at));
                    at += sizeOf(p.countType);
                }
                // A uchar count of 3 before int entries moves `at` by 1 and then by 3 times 4, 13
                // bytes in all.
                for (std::size_t k = 0; k < n; ++k, at += sizeOf(p.type))
                    record[p.name].push_back(valueAt(p.type, at));
            }
            e.records.push_back(record);
        }
    }
    // The records must use up the bytes exactly, so a wrong count, type or size in the header
    // shows here.
    EXPECT_EQ(at, bytes.data() + bytes.size());
    return ply;
}

inline Ply readPly(const fs::path& file)
{
    return plyOf(readFile(file));
}

}  // namespace growtest

#endif
