// Reading a PLY mesh: the header's elements and properties, then the data, ascii or binary of either byte
// order, each value read by its declared type.
#include "tools/light/PlyMesh.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>  // std::strtod, std::strtof
#include <cstring>  // std::memcpy
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

#include "support/InputFile.h"
#include "support/QuotedInput.h"

namespace lighttool {

namespace {

// Turns the bytes of a PLY file into a PlyMesh of triangles. The header is parsed into elements
// and properties, and assignRoles marks those the tool uses. Then readData walks the elements in
// file order through a BinarySource or an AsciiSource; both offer the same calls, so the templates
// that read vertices and faces serve either. A source is a cursor: between begin and end, the
// declared properties must be read or skipped in header order, or later values come out wrong.
// Problems in the bytes are thrown as PlyError, mostly with a header line, data line or byte
// position.
enum class Scalar { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

struct ScalarName {
    const char* name;
    Scalar type;
};

// The first name of each type is the one messages use.
constexpr ScalarName scalarNames[] = {
    {"char", Scalar::int8},      {"int8", Scalar::int8},       {"uchar", Scalar::uint8},
    {"uint8", Scalar::uint8},    {"short", Scalar::int16},     {"int16", Scalar::int16},
    {"ushort", Scalar::uint16},  {"uint16", Scalar::uint16},   {"int", Scalar::int32},
    {"int32", Scalar::int32},    {"uint", Scalar::uint32},     {"uint32", Scalar::uint32},
    {"float", Scalar::float32},  {"float32", Scalar::float32}, {"double", Scalar::float64},
    {"float64", Scalar::float64}};

// The match is exact, case included; typeWord turns an empty result into a header error.
std::optional<Scalar> scalarNamed(std::string_view name)
{
    for (const ScalarName& s : scalarNames)
        if (name == s.name) return s.type;
    return std::nullopt;
}

const char* nameOf(Scalar type)
{
    for (const ScalarName& s : scalarNames)
        if (s.type == type) return s.name;
    return "?";
}

// Bytes of one value in binary data. Callers divide by it, so a new Scalar needs its case here
// before it can be read.
std::size_t sizeOf(Scalar type)
{
    switch (type) {
        case Scalar::int8:
        case Scalar::uint8:
            return 1;
        case Scalar::int16:
        case Scalar::uint16:
            return 2;
        case Scalar::int32:
        case Scalar::uint32:
        case Scalar::float32:
            return 4;
        case Scalar::float64:
            return 8;
    }
    return 0;
}

bool isInteger(Scalar type)
{
    return type != Scalar::float32 && type != Scalar::float64;
}

// The range of an integer type.
void integerRange(Scalar type, long long& lowest, long long& highest)
{
    switch (type) {
        case Scalar::int8:
            lowest = -128, highest = 127;
            return;
        case Scalar::uint8:
            lowest = 0, highest = 255;
            return;
        case Scalar::int16:
            lowest = -32768, highest = 32767;
            return;
        case Scalar::uint16:
            lowest = 0, highest = 65535;
            return;
        case Scalar::int32:
            lowest = -2147483648ll, highest = 2147483647ll;
            return;
        // Serves uint32. AsciiSource::integer, the one caller, has dealt with the float types
        // before it asks.
        default:
            lowest = 0, highest = 4294967295ll;
            return;
    }
}

// What a property is to the light tool.
enum class Role { skipped, x, y, z, corners, plant, axis, element, kind, rank, time };

// One property line of the header. For a list, type is that of its items and count that of the
// length stored ahead of them. The role stays skipped unless assignRoles finds a use for the name.
struct Property {
    std::string name;
    bool list = false;
    Scalar count = Scalar::uint8;  // a list's count
    Scalar type = Scalar::float32;
    int line = 0;
    Role role = Role::skipped;
};

// One element line and the properties below it, in header order, which is also the order of the
// values in an item's data.
struct Element {
    std::string name;
    std::size_t count = 0;
    int line = 0;
    std::vector<Property> properties;

    // Without a list, the items of a binary element all have one size, which lets skipElement pass
    // over them in one step.
    bool hasList() const
    {
        return std::any_of(properties.begin(), properties.end(), [](const Property& p) { return p.list; });
    }
    // Bytes of one instance in binary, its lists empty.
    std::size_t smallestSize() const
    {
        // Three floats give 12. A list with a uchar count plus one int gives 1 + 4 = 5, a lower
        // bound: with three uint corners the real item takes 17.
        std::size_t size = 0;
        for (const Property& p : properties) size += sizeOf(p.list ? p.count : p.type);
        return size;
    }
};

struct Header {
    PlyFormat format = PlyFormat::ascii;
    std::vector<PlyComment> comments;
    std::vector<Element> elements;
    std::size_t dataStart = 0;  // the byte after end_header's line
    int dataLine = 0;           // the line after it
    // Both point into elements, so that vector must not grow once they are set, and a copied
    // Header would still point into the one it came from. Moving a Header keeps them good, as the
    // elements stay where they are.
    const Element* vertices = nullptr;
    const Element* faces = nullptr;
};

std::string quoted(std::string_view text)
{
    return support::quotedInput(std::string(text));
}

// The words are views into the line's own storage and must not outlive it. Runs of blanks count as
// one separator, and a line of blanks gives no words.
std::vector<std::string_view> wordsOf(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        // After trailing blanks at equals start, and without the test an empty word would be
        // added.
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// Returns the error and leaves the throw to the caller, so that a branch visibly ends there.
PlyError headerError(int line, const std::string& problem)
{
    return PlyError("header line " + std::to_string(line) + ": " + problem);
}

Scalar typeWord(std::string_view word, int line)
{
    const std::optional<Scalar> type = scalarNamed(word);
    if (!type) {
        throw headerError(line,
                          "unknown type " + quoted(word) +
                              "; the types are char, uchar, short, ushort, int, uint, float, double and "
                              "int8 to float64");
    }
    return *type;
}

void readProperty(const std::vector<std::string_view>& words, int line, Element& element)
{
    Property p;
    p.line = line;
    // The size test comes first because a bare 'property' has no second word. The counts include
    // the keyword: 'property list uchar int vertex_indices' has five words, 'property float x'
    // three.
    if (words.size() >= 2 && words[1] == "list") {
        if (words.size() != 5)
            throw headerError(line, "a list property reads 'property list COUNT TYPE NAME'");
        p.list = true;
        p.count = typeWord(words[2], line);
        p.type = typeWord(words[3], line);
        p.name = std::string(words[4]);
        // Refused here, so that the code reading a list's length can rely on an integer type.
        if (!isInteger(p.count)) {
            throw headerError(line, "the list " + quoted(p.name) + " is counted by a " + nameOf(p.count) +
                                        ": a count is an integer type");
        }
    } else {
        if (words.size() != 3) throw headerError(line, "a property reads 'property TYPE NAME'");
        p.type = typeWord(words[1], line);
        p.name = std::string(words[2]);
    }
    // With names unique in an element, a role found by one name goes to one property at most. The
    // corner list has two spellings and needs its own check in assignRoles.
    for (const Property& q : element.properties) {
        if (q.name == p.name) {
            throw headerError(
                line, "a second property " + quoted(p.name) + " in the element " + quoted(element.name));
        }
    }
    element.properties.push_back(p);
}

PlyFormat formatWord(const std::vector<std::string_view>& words, int line)
{
    if (words.size() != 3) throw headerError(line, "the format line reads 'format ascii 1.0'");
    double version = 0.0;
    const std::string_view v = words[2];
    // Compared as a number, so '1' and '1.00' pass like '1.0'. The test on end.ptr refuses
    // trailing text such as '1.0x'.
    const std::from_chars_result end = std::from_chars(v.data(), v.data() + v.size(), version);
    if (end.ec != std::errc() || end.ptr != v.data() + v.size() || version != 1.0) {
        throw headerError(line, "format version " + quoted(v) + ": this reader knows version 1.0");
    }
    if (words[1] == "ascii") return PlyFormat::ascii;
    if (words[1] == "binary_little_endian") return PlyFormat::binaryLittleEndian;
    if (words[1] == "binary_big_endian") return PlyFormat::binaryBigEndian;
    throw headerError(line, "unknown format " + quoted(words[1]) +
                                "; the formats are ascii, binary_little_endian and binary_big_endian");
}

// The roles of the vertex and face properties, with the checks that need the whole header.
void assignRoles(Header& h)
{
    // Runs after the last header line, because the pointers taken here would dangle if another
    // element were added to the vector.
    for (Element& e : h.elements) {
        if (e.name == "vertex") {
            if (h.vertices) throw headerError(e.line, "a second vertex element");
            h.vertices = &e;
            for (Property& p : e.properties) {
                if (p.name == "x" || p.name == "y" || p.name == "z") {
                    if (p.list) {
                        throw headerError(p.line, "the vertex property " + quoted(p.name) +
                                                      " is a list; a coordinate is one number");
                    }
                    p.role = p.name == "x" ? Role::x : p.name == "y" ? Role::y : Role::z;
                }
            }
            // Only absence is left to test: lists were refused above and second properties by
            // readProperty.
            for (const char* axis : {"x", "y", "z"}) {
                if (std::none_of(e.properties.begin(), e.properties.end(),
                                 [&](const Property& p) { return p.name == axis; })) {
                    throw headerError(e.line, std::string("the vertex element has no property ") + axis);
                }
            }
            // Corners are stored as uint32. A count of 4294967295 still passes, as its highest
            // index is 4294967294.
            if (e.count > std::numeric_limits<std::uint32_t>::max()) {
                throw headerError(e.line, "more vertices than 32-bit indices can count");
            }
        } else if (e.name == "face") {
            if (h.faces) throw headerError(e.line, "a second face element");
            h.faces = &e;
            // All of these are optional; readFaces supplies a value for those the header lacks.
            const struct {
                const char* name;
                Role role;
            } ids[] = {{"plant", Role::plant}, {"axis", Role::axis}, {"element", Role::element},
                       {"kind", Role::kind},   {"rank", Role::rank}, {"time", Role::time}};
            bool corners = false;
            for (Property& p : e.properties) {
                // Both spellings are in use, and a face element with one of each gets past the
                // test for equal names, so the flag catches it.
                if (p.name == "vertex_indices" || p.name == "vertex_index") {
                    if (corners)
                        throw headerError(p.line, "a second list of vertex indices in the face element");
                    if (!p.list) {
                        throw headerError(p.line, "the face property " + quoted(p.name) +
                                                      " is one number; a face's vertex indices are a list");
                    }
                    if (!isInteger(p.type)) {
                        throw headerError(p.line, "the face property " + quoted(p.name) + " lists " +
                                                      nameOf(p.type) +
                                                      " values; vertex indices are integers");
                    }
                    p.role = Role::corners;
                    corners = true;
                    continue;
                }
                for (const auto& id : ids) {
                    if (p.name != id.name) continue;
                    if (p.list) {
                        throw headerError(
                            p.line, "the face property " + quoted(p.name) + " is a list; it is one number");
                    }
                    // The number's type is left open here. An id declared float is read through
                    // integer(), which takes 3.0 and refuses 3.5.
                    p.role = id.role;
                }
            }
            if (!corners) throw headerError(e.line, "the face element has no vertex_indices list");
        }
        if (e.count > 0 && e.properties.empty()) {
            throw headerError(e.line, "the element " + quoted(e.name) + " holds " + std::to_string(e.count) +
                                          " items but has no properties");
        }
    }
    // Tested after the loop, since vertex and face may stand in either order and among other
    // elements.
    if (!h.vertices) throw PlyError("the file has no vertex element");
    if (!h.faces) throw PlyError("the file has no face element: nothing to light");
    if (h.faces->count == 0)
        throw headerError(h.faces->line, "the face element holds no faces: nothing to light");
}

Header readHeader(const std::string& bytes)
{
    Header h;
    std::size_t at = 0;
    int line = 0;
    bool formatSeen = false;
    for (;;) {
        // A line counts only with its newline, end_header's included: the data begins on the byte
        // after it, so a header cut off there has no data to point to.
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) {
            throw PlyError(line == 0 ? "not a PLY file: it holds no line 'ply'"
                                     : "the header has no end_header line (it ends after line " +
                                           std::to_string(line) + ")");
        }
        ++line;
        std::string_view text(bytes.data() + at, end - at);
        at = end + 1;
        // For headers with CR LF line ends. One CR is dropped, and at is already past the LF.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        if (line == 1) {
            if (text != "ply") throw PlyError("not a PLY file: its first line is not 'ply'");
            continue;
        }
        const std::vector<std::string_view> words = wordsOf(text);
        // Blank lines are passed over but counted, so the line numbers in messages agree with the
        // file.
        if (words.empty()) continue;
        const std::string_view key = words[0];
        if (key == "comment") {
            // Searched for because blanks may come before the keyword. One separator is dropped
            // and the rest kept: a comment with two spaces before its text keeps one of them, and
            // a bare 'comment' gives an empty text.
            std::size_t from = text.find("comment") + 7;
            if (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
            h.comments.push_back({line, std::string(text.substr(std::min(from, text.size())))});
        } else if (key == "obj_info") {
            continue;
        } else if (key == "format") {
            if (formatSeen) throw headerError(line, "a second format line");
            h.format = formatWord(words, line);
            formatSeen = true;
        } else if (key == "element") {
            if (!formatSeen) throw headerError(line, "an element before the format line");
            if (words.size() != 3) throw headerError(line, "an element reads 'element NAME COUNT'");
            Element e;
            e.name = std::string(words[1]);
            e.line = line;
            unsigned long long count = 0;
            const std::string_view c = words[2];
            // Reading into an unsigned type refuses '-1', and from_chars takes no plus either.
            // '8.0' stops at the point and fails the test on r.ptr, and a number too large for the
            // type sets r.ec.
            const std::from_chars_result r = std::from_chars(c.data(), c.data() + c.size(), count);
            if (r.ec != std::errc() || r.ptr != c.data() + c.size()) {
                throw headerError(
                    line, "the element " + quoted(e.name) + " counts " + quoted(c) + ", not a whole number");
            }
            e.count = static_cast<std::size_t>(count);
            h.elements.push_back(std::move(e));
        } else if (key == "property") {
            if (h.elements.empty()) throw headerError(line, "a property before any element");
            // A property belongs to the element line last seen, so the order of the header lines
            // matters.
            readProperty(words, line, h.elements.back());
        } else if (key == "end_header") {
            if (!formatSeen) throw headerError(line, "the header ends without a format line");
            break;
        } else {
            throw headerError(line, "unknown header line " + quoted(text));
        }
    }
    h.dataStart = at;
    h.dataLine = line + 1;
    assignRoles(h);
    return h;
}

// The index counts from 0, so the first of 12 faces is 'face 0 of 12'.
std::string numbered(const char* element, std::size_t index, std::size_t count)
{
    return std::string(element) + " " + std::to_string(index) + " of " + std::to_string(count);
}

// The data of a binary file, each value read by its type in the file's byte order.
class BinarySource {
public:
    // Holds a reference to the bytes, which must outlive the source. swap_ tells that the file's
    // byte order differs from the machine's.
    BinarySource(const std::string& bytes_, std::size_t at_, bool swap_) : bytes(bytes_), at(at_), swap(swap_)
    {
    }

    // Remembers where the item starts; a message from fail names that byte, not that of the value
    // at fault.
    void begin(const Element& e, std::size_t index)
    {
        element = &e;
        item = index;
        start = at;
    }
    // Binary items have no end mark to check. The call exists because the shared templates make it
    // for either source.
    void end() {}

    // Needs a begin before it, for element is null until then.
    [[noreturn]] void fail(const std::string& problem) const
    {
        throw PlyError("byte " + std::to_string(start) + ": " +
                       numbered(element->name.c_str(), item, element->count) + ": " + problem);
    }

    // Room for `count` values of `type`, so that a count read from the file cannot ask for more.
    void expect(std::size_t count, Scalar type)
    {
        // Divides instead of multiplying, so a huge count cannot overflow. With 10 bytes left and
        // a 4-byte type, 10 / 4 = 2, and a count of 3 is refused.
        if (count > (bytes.size() - at) / sizeOf(type)) truncated();
    }

    // The whole of an element with no list, skipped at once.
    void skipFixed(const Element& e)
    {
        const std::size_t size = e.smallestSize();
        if (e.count > (bytes.size() - at) / size) {
            begin(e, (bytes.size() - at) / size);
            truncated();
        }
        at += e.count * size;
    }

    long long integer(Scalar type)
    {
        switch (type) {
            case Scalar::int8:
                return take<std::int8_t>();
            case Scalar::uint8:
                return take<std::uint8_t>();
            case Scalar::int16:
                return take<std::int16_t>();
            case Scalar::uint16:
                return take<std::uint16_t>();
            case Scalar::int32:
                return take<std::int32_t>();
            case Scalar::uint32:
                return take<std::uint32_t>();
            default:
                break;
        }
        // Just the two float types get here, and real() takes those itself, so the two functions
        // do not call each other in a circle.
        const double value = real(type);
        // The limit lies below 2 to the 63rd, about 9.22e18, so the cast to long long is defined.
        // NaN and infinity fail the first test.
        if (!(std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e18)) {
            fail("the " + std::string(nameOf(type)) + " value " + std::to_string(value) +
                 " is not a whole number");
        }
        return static_cast<long long>(value);
    }
    double real(Scalar type)
    {
        if (type == Scalar::float32) return take<float>();
        if (type == Scalar::float64) return take<double>();
        return static_cast<double>(integer(type));
    }
    float single(Scalar type)
    {
        if (type == Scalar::float32) return take<float>();
        const double value = real(type);
        // A double beyond float's range must not be cast, as the result is undefined. 1e39 becomes
        // infinity, which readVertices then refuses.
        if (std::fabs(value) > FLT_MAX) return value > 0 ? HUGE_VALF : -HUGE_VALF;
        return static_cast<float>(value);
    }
    void skip(Scalar type)
    {
        if (bytes.size() - at < sizeOf(type)) truncated();
        at += sizeOf(type);
    }

    void finish() const
    {
        // Bytes left over mean that some count or type in the header was wrong, even though each
        // read succeeded.
        if (at != bytes.size()) {
            throw PlyError("byte " + std::to_string(at) + ": " + std::to_string(bytes.size() - at) +
                           " bytes after the last element: the header's counts do not match the data");
        }
    }

private:
    [[noreturn]] void truncated() const
    {
        fail("the data ends at byte " + std::to_string(bytes.size()) +
             ": the file is cut short, or its header counts more than it holds");
    }

    template <class T>
    T take()
    {
        // Tested before the copy, so at does not pass the end of the bytes.
        if (bytes.size() - at < sizeof(T)) truncated();
        // Goes through a byte array since the value may lie at any address and may need turning
        // round: the big-endian bytes 3F 80 00 00 become 00 00 80 3F, which is 1.0 on a
        // little-endian machine.
        unsigned char raw[sizeof(T)];
        std::memcpy(raw, bytes.data() + at, sizeof(T));
        if (swap) std::reverse(raw, raw + sizeof(T));
        at += sizeof(T);
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

    const std::string& bytes;
    // The next byte to read. It stays at or below bytes.size(); otherwise the unsigned differences
    // taken from it would wrap round and let reads through.
    std::size_t at;
    bool swap;
    const Element* element = nullptr;
    std::size_t item = 0;
    std::size_t start = 0;
};

// The data of an ascii file: one line per item, its values separated by blanks, each read by its type.
class AsciiSource {
public:
    AsciiSource(const std::string& text_, std::size_t at_, int line_) : text(text_), at(at_), nextLine(line_)
    {
    }

    // Moves to the next line that holds something and sets pos and lineEnd around its text, while
    // at goes on to the line after. The values of the item are then read within those two bounds.
    void begin(const Element& e, std::size_t index)
    {
        element = &e;
        item = index;
        for (;;) {
            if (at >= text.size()) {
                throw PlyError("the data ends after line " + std::to_string(nextLine - 1) + ", before " +
                               numbered(e.name.c_str(), index, e.count) +
                               ": the file is cut short, or its header counts more than it holds");
            }
            std::size_t end = text.find('\n', at);
            // The last line may lack its newline.
            if (end == std::string::npos) end = text.size();
            line = nextLine++;
            std::size_t last = end;
            if (last > at && text[last - 1] == '\r') --last;
            pos = at;
            lineEnd = last;
            // One past the text's size if the last line had no newline, so at is compared with the
            // size and not subtracted from it.
            at = end + 1;
            skipBlanks();
            if (pos < lineEnd) return;  // blank lines between items are passed over
        }
    }
    // Since an item is one line, a value left over here means that the line and the header
    // disagree. Without the check it would be lost silently.
    void end()
    {
        skipBlanks();
        if (pos < lineEnd) fail("more values than the element's properties take");
    }

    [[noreturn]] void fail(const std::string& problem) const
    {
        throw PlyError("line " + std::to_string(line) + ": " +
                       numbered(element->name.c_str(), item, element->count) + ": " + problem);
    }

    // Room on the line for `count` values.
    void expect(std::size_t count, Scalar)
    {
        // pos stands just after the list's count, and a further value takes at least a blank and a
        // character. For ' 4 5 6' six characters remain, (6 + 1) / 2 = 3, so a count of 4 is
        // refused before the loop. It is an upper bound; token() still finds a line that falls
        // short.
        if (count > (lineEnd - pos + 1) / 2)
            fail("the line ends before its list's " + std::to_string(count) + " values");
    }

    long long integer(Scalar type)
    {
        const std::string_view word = token();
        // A property declared float may hold a whole number, so '3.0' is taken as 3 here, with the
        // same limits as in BinarySource.
        if (!isInteger(type)) {
            const double value = parseReal<double>(word, type);
            if (!(std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9.0e18)) {
                fail("the value " + quoted(word) + " is not a whole number");
            }
            return static_cast<long long>(value);
        }
        long long value = 0;
        const std::string_view digits = unsigned_(word);
        const std::from_chars_result r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        long long lowest = 0;
        long long highest = 0;
        integerRange(type, lowest, highest);
        // A declared integer type takes plain digits only: '3.0' stops at the point and is
        // refused.
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
            fail("the value " + quoted(word) + " is not a whole number (" + nameOf(type) + ")");
        }
        // Keeps ascii to what the declared type could hold in binary: 300 is refused for a uchar.
        if (value < lowest || value > highest) {
            fail("the value " + quoted(word) + " is outside the range of " + nameOf(type));
        }
        return value;
    }
    double real(Scalar type)
    {
        if (isInteger(type)) return static_cast<double>(integer(type));
        return parseReal<double>(token(), type);
    }
    // A float property read straight as a float, so that its text gives the float a binary file holds.
    float single(Scalar type)
    {
        if (type == Scalar::float32) return parseReal<float>(token(), type);
        const double value = real(type);
        if (std::fabs(value) > FLT_MAX) return value > 0 ? HUGE_VALF : -HUGE_VALF;
        return static_cast<float>(value);
    }
    // The word is passed over without being parsed, so its text is not checked against the type.
    void skip(Scalar) { token(); }

    void finish() const
    {
        for (std::size_t i = at; i < text.size(); ++i) {
            const char c = text[i];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                const int after =
                    nextLine + static_cast<int>(std::count(text.begin() + static_cast<long>(at),
                                                           text.begin() + static_cast<long>(i), '\n'));
                throw PlyError("line " + std::to_string(after) +
                               ": data after the last element: the header's counts do not match the data");
            }
        }
    }

private:
    void skipBlanks()
    {
        while (pos < lineEnd && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    }
    // The view points into the file's text. Since pos stops at lineEnd, a value cannot be taken
    // from the next item's line.
    std::string_view token()
    {
        skipBlanks();
        if (pos >= lineEnd) fail("the line ends before the element's last property");
        const std::size_t start = pos;
        while (pos < lineEnd && text[pos] != ' ' && text[pos] != '\t') ++pos;
        return std::string_view(text.data() + start, pos - start);
    }
    // from_chars takes no leading plus.
    static std::string_view unsigned_(std::string_view word)
    {
        // '+5' becomes '5'. '+-5' is left whole so that from_chars refuses it; cut to '-5' it
        // would pass.
        return word.size() > 1 && word[0] == '+' && word[1] != '-' ? word.substr(1) : word;
    }
    template <class T>
    T parseReal(std::string_view word, Scalar type)
    {
        const std::string_view digits = unsigned_(word);
        T value = 0;
        const std::from_chars_result r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Too large or too small for the type: rounded as C's reader does, to infinity or towards 0.
        if (r.ec == std::errc::result_out_of_range && r.ptr == digits.data() + digits.size()) {
            // strtof and strtod need a terminating zero, which a view into the text lacks.
            const std::string copy(digits);
            if constexpr (std::is_same_v<T, float>) return std::strtof(copy.c_str(), nullptr);
            return std::strtod(copy.c_str(), nullptr);
        }
        if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
            fail("the value " + quoted(word) + " is not a number (" + nameOf(type) + ")");
        }
        // from_chars also reads 'inf' and 'nan', so the callers that need a finite number test for
        // it themselves.
        return value;
    }

    const std::string& text;
    std::size_t at;
    int nextLine;
    int line = 0;
    std::size_t pos = 0;
    std::size_t lineEnd = 0;
    const Element* element = nullptr;
    std::size_t item = 0;
};

// A property of no use to the light tool, passed over; a list by its count.
template <class Source>
void skipProperty(Source& in, const Property& p)
{
    if (!p.list) {
        in.skip(p.type);
        return;
    }
    // Even an unwanted list must have its count read, for that alone tells where the next property
    // starts.
    const long long n = in.integer(p.count);
    // A signed count type can hold -1, which as a std::size_t would become enormous.
    if (n < 0) in.fail("the list " + quoted(p.name) + " counts " + std::to_string(n));
    in.expect(static_cast<std::size_t>(n), p.type);
    for (long long k = 0; k < n; ++k) in.skip(p.type);
}

template <class Source>
void skipElement(Source& in, const Element& e)
{
    // Decided at compile time because AsciiSource has no skipFixed. Ascii elements are skipped
    // line by line, which also keeps the line numbers right.
    if constexpr (std::is_same_v<Source, BinarySource>) {
        if (!e.hasList()) {
            in.skipFixed(e);
            return;
        }
    }
    for (std::size_t i = 0; i < e.count; ++i) {
        in.begin(e, i);
        for (const Property& p : e.properties) skipProperty(in, p);
        in.end();
    }
}

// A uint property can hold 3000000000, which fits a long long but not a 32-bit int.
template <class Source>
int idValue(long long value, const Property& p, Source& in)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        in.fail(quoted(p.name) + " is " + std::to_string(value) + ", beyond an int");
    }
    return static_cast<int>(value);
}

const char* coordinateName(Role role)
{
    return role == Role::x ? "x" : role == Role::y ? "y" : "z";
}

template <class Source>
void readVertices(const Element& e, Source& in, PlyMesh& mesh)
{
    // Sized from the header's count at once, which readData has first checked against the size of
    // the data.
    mesh.positions.resize(3 * e.count);
    for (std::size_t i = 0; i < e.count; ++i) {
        in.begin(e, i);
        float* p = mesh.positions.data() + 3 * i;
        for (const Property& q : e.properties) {
            if (q.role == Role::skipped) {
                skipProperty(in, q);
                continue;
            }
            // Placed by role and not by position, so a header that lists z, y, x fills p[2] first
            // and the mesh still holds x, y, z.
            const int axis = q.role == Role::x ? 0 : q.role == Role::y ? 1 : 2;
            p[axis] = in.single(q.type);
            if (!std::isfinite(p[axis])) in.fail(std::string(coordinateName(q.role)) + " is no finite float");
        }
        in.end();
    }
}

template <class Source>
void readFaces(const Element& e, std::size_t vertexCount, Source& in, PlyMesh& mesh, std::size_t room)
{
    mesh.fileFaces = e.count;
    // Room for one triangle per face, limited by what the data could hold. Faces of more corners
    // make the vectors grow as usual.
    const std::size_t guess = std::min(e.count, room);
    mesh.triangles.reserve(3 * guess);
    mesh.ids.reserve(guess);
    mesh.sourceFaces.reserve(guess);
    if (mesh.hasTime) mesh.times.reserve(guess);
    std::vector<std::uint32_t> corners;
    for (std::size_t f = 0; f < e.count; ++f) {
        in.begin(e, f);
        // Made anew for each face, so nothing carries over from the last one. With no such
        // properties in the header, a face is a leaf with zeros for the other ids.
        light::FaceIds id{0, 0, 0, light::leafKind, 0};
        double time = 0.0;
        corners.clear();
        for (const Property& q : e.properties) {
            switch (q.role) {
                case Role::corners: {
                    const long long n = in.integer(q.count);
                    // Also turns away negative counts, before the cast to std::size_t.
                    if (n < 3) {
                        in.fail("it has " + std::to_string(n) + (n == 1 ? " corner" : " corners") +
                                "; a face has at least 3");
                    }
                    in.expect(static_cast<std::size_t>(n), q.type);
                    for (long long k = 0; k < n; ++k) {
                        const long long v = in.integer(q.type);
                        // The sign is tested first, as -1 cast to unsigned would be a huge index.
                        // The count comes from the header, so the check works even where faces
                        // precede vertices in the file.
                        if (v < 0 || static_cast<unsigned long long>(v) >= vertexCount) {
                            in.fail("corner " + std::to_string(k) + " names vertex " + std::to_string(v) +
                                    ", not one of the file's " + std::to_string(vertexCount) + " vertices");
                        }
                        corners.push_back(static_cast<std::uint32_t>(v));
                    }
                    break;
                }
                case Role::plant:
                    id.plant = idValue(in.integer(q.type), q, in);
                    break;
                case Role::axis:
                    id.axis = idValue(in.integer(q.type), q, in);
                    break;
                case Role::element:
                    id.element = idValue(in.integer(q.type), q, in);
                    break;
                case Role::kind:
                    id.kind = idValue(in.integer(q.type), q, in);
                    break;
                case Role::rank:
                    id.rank = idValue(in.integer(q.type), q, in);
                    break;
                case Role::time:
                    time = in.real(q.type);
                    if (!std::isfinite(time)) in.fail("its time is no finite number");
                    break;
                default:
                    // For properties with no role here, lists among them; their values must still
                    // be consumed.
                    skipProperty(in, q);
            }
        }
        in.end();
        // Cuts the face into a fan from its first corner: corners 7 8 9 10 give 7 8 9 and 7 9 10,
        // n corners giving n - 2 triangles. It waits until all properties are read, since ids and
        // time may follow the corner list.
        for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
            // These vectors run in step, three corners to one id, one source face and, with
            // hasTime, one time. The writers index them all by triangle number.
            mesh.triangles.insert(mesh.triangles.end(), {corners[0], corners[k], corners[k + 1]});
            mesh.ids.push_back(id);
            mesh.sourceFaces.push_back(f);
            if (mesh.hasTime) mesh.times.push_back(time);
        }
    }
}

template <class Source>
void readData(const Header& h, std::size_t dataBytes, Source& in, PlyMesh& mesh)
{
    const bool binary = h.format != PlyFormat::ascii;
    for (const Element& e : h.elements) {
        // What the data can hold at most, so that a header's count alone reserves nothing.
        const std::size_t room =
            binary ? dataBytes / std::max<std::size_t>(1, e.smallestSize()) : dataBytes / 2;
        // Told apart by address, which works because assignRoles took its pointers from this same
        // vector.
        if (&e == h.vertices) {
            if (e.count > room) {
                throw headerError(e.line, "the header counts " + std::to_string(e.count) +
                                              " vertices, more than " + std::to_string(dataBytes) +
                                              " bytes of data can hold");
            }
            readVertices(e, in, mesh);
        } else if (&e == h.faces) {
            readFaces(e, h.vertices->count, in, mesh, room);
        } else {
            skipElement(in, e);
        }
    }
    in.finish();
}

}  // namespace

// Lends pointers into the mesh's own vectors; the view goes stale when the mesh is changed or
// destroyed.
light::Mesh PlyMesh::view() const
{
    light::Mesh m;
    m.positions = positions.data();
    m.vertexCount = vertexCount();
    m.triangles = triangles.data();
    // Counts the triangles after cutting, which can exceed fileFaces.
    m.faceCount = triangles.size() / 3;
    return m;
}

PlyMesh parsePly(const std::string& bytes)
{
    const Header h = readHeader(bytes);
    PlyMesh mesh;
    mesh.format = h.format;
    mesh.comments = h.comments;
    // Comes before the data is read, because readFaces stores times only if hasTime is set.
    for (const Property& p : h.faces->properties) {
        if (p.role != Role::time) continue;
        mesh.hasTime = true;
        // True for the types whose values a float holds exactly: float itself and the 8- and
        // 16-bit integers. A 32-bit integer may need more than a float's 24 bits, as 16777217
        // does, so its time is written back as a double.
        mesh.timeSingle = p.type != Scalar::float64 && p.type != Scalar::int32 && p.type != Scalar::uint32;
    }
    const std::size_t dataBytes = bytes.size() - h.dataStart;
    if (h.format == PlyFormat::ascii) {
        AsciiSource in(bytes, h.dataStart, h.dataLine);
        readData(h, dataBytes, in, mesh);
    } else {
        // Finds the machine's byte order: the first byte of a 16-bit 1 is 0 where the high byte
        // comes first.
        const bool bigHost = [] {
            const std::uint16_t one = 1;
            unsigned char first;
            std::memcpy(&first, &one, 1);
            return first == 0;
        }();
        // Swaps when file and machine differ: a big-endian file on a little-endian machine gives
        // true != false, hence true.
        BinarySource in(bytes, h.dataStart, (h.format == PlyFormat::binaryBigEndian) != bigHost);
        readData(h, dataBytes, in, mesh);
    }
    return mesh;
}

PlyMesh readPlyFile(const std::string& path)
{
    // Stands outside the try, so errors from reading the file pass through as they are, and only
    // parsing errors get the path put in front.
    const std::string bytes = support::readInputFile(path, "the mesh", largestMeshFile);
    try {
        return parsePly(bytes);
    } catch (const PlyError& e) {
        throw PlyError("the mesh " + support::quotedInput(path, 256) + ": " + e.what());
    }
}

}  // namespace lighttool
