// The light tool's PLY reader: one mesh written in every format with every type gives the same triangles,
// ids and times; other elements and properties are passed over; bad files are refused saying where.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>  // std::memcpy
#include <string>
#include <vector>

#include "support/InputFile.h"
#include "tests/support/ScratchFolderTest.h"
#include "tools/light/PlyMesh.h"

namespace {

using lighttool::parsePly;
using lighttool::PlyError;
using lighttool::PlyFormat;
using lighttool::PlyMesh;

// Eight number types, each under both of its names, so a mesh declared with either spelling has to
// read the same.
const char* const typeNames[] = {"char", "int8",  "uchar", "uint8",  "short", "int16",   "ushort", "uint16",
                                 "int",  "int32", "uint",  "uint32", "float", "float32", "double", "float64"};
// The names without the four floating ones. List counts and corner indices draw on these alone,
// since a list counted by a float or a corner list of floats is refused.
const char* const integerNames[] = {"char",   "int8",   "uchar", "uint8", "short", "int16",
                                    "ushort", "uint16", "int",   "int32", "uint",  "uint32"};

// Gives the word that stands for the format on the header's second line. The same PlyFormat goes
// to Body, which keeps the header and the data in step.
const char* formatName(PlyFormat f)
{
    return f == PlyFormat::ascii                ? "ascii"
           : f == PlyFormat::binaryLittleEndian ? "binary_little_endian"
                                                : "binary_big_endian";
}

// A PLY file's data, each value written as its declared type in the file's format.
class Body {
public:
    // The format is fixed for the whole body, as a PLY file declares it once for all its elements.
    explicit Body(PlyFormat format_) : format(format_) {}

    // Appends one value and returns the body, so that a row of the file reads as one chain. The
    // value comes as a double whatever its type, which holds every 32-bit integer exactly. In the
    // binary formats it must fit the named type, because converting a double that is out of an
    // integer's range is undefined.
    Body& put(const std::string& type, double v)
    {
        // Text carries no type, so in ascii the name is ignored and only the header tells the
        // reader how to take the value.
        if (format == PlyFormat::ascii) {
            char text[40];
            // Seventeen significant digits bring any double back exactly, and whole numbers still
            // print plainly, 4 as "4". The trailing space parts the value from the next; the
            // longest such text, about 25 characters, fits the buffer.
            std::snprintf(text, sizeof text, "%.17g ", v);
            bytes += text;
            return *this;
        }
        // The cast picks the width, and so the number of bytes written: one here, up to eight for
        // a double.
        if (type == "char" || type == "int8") return raw(static_cast<std::int8_t>(v));
        if (type == "uchar" || type == "uint8") return raw(static_cast<std::uint8_t>(v));
        if (type == "short" || type == "int16") return raw(static_cast<std::int16_t>(v));
        if (type == "ushort" || type == "uint16") return raw(static_cast<std::uint16_t>(v));
        if (type == "int" || type == "int32") return raw(static_cast<std::int32_t>(v));
        if (type == "uint" || type == "uint32") return raw(static_cast<std::uint32_t>(v));
        if (type == "float" || type == "float32") return raw(static_cast<float>(v));
        // What is left is double and float64. A misspelt type name would also land here and write
        // eight bytes, putting every later value out of place.
        return raw(v);
    }
    // Closes one element. Ascii needs the line break because the reader takes one element per
    // line; binary elements follow each other with nothing between, so there it adds nothing.
    Body& end()
    {
        if (format == PlyFormat::ascii) bytes += "\n";
        return *this;
    }

    // Public so that the callers can take the finished data and join it to a header.
    std::string bytes;

private:
    // Writes the value's own bytes as they lie in memory. That order is little endian on the
    // machines this counts on, so only the big endian format has to turn them round.
    template <class T>
    Body& raw(T value)
    {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &value, sizeof(T));
        // An int 1 lies in memory as 01 00 00 00 and goes out as 00 00 00 01. A one-byte value is
        // unchanged by this.
        if (format == PlyFormat::binaryBigEndian) std::reverse(b, b + sizeof(T));
        bytes.append(reinterpret_cast<const char*>(b), sizeof(T));
        return *this;
    }
    PlyFormat format;
};

// The declared types of one test file, by the role they play in it: vertex coordinates, the ids
// and time of a face, the count before the corner list, and the corners themselves.
struct Types {
    std::string coordinate;
    std::string id;
    std::string count;
    std::string index;
};

// A pyramid's square base as one quad and a side as a triangle, between an
// element of edges and one of materials, with properties of no use beside
// the ones read.
std::string pyramid(PlyFormat format, const Types& t)
{
    // The header must list the properties in the very order in which the data below is written.
    // The unread ones stand between the read ones on purpose: z follows a list, and so does axis,
    // so a reader that skips a list by the wrong length gets them wrong.
    std::string header =
        std::string("ply\nformat ") + formatName(format) +
        " 1.0\ncomment made by hand\nobj_info nothing\n"
        "element edge 2\nproperty int vertex1\nproperty " +
        t.index + " vertex2\nelement vertex 5\nproperty uchar confidence\nproperty " + t.coordinate +
        " x\nproperty " + t.coordinate + " y\nproperty list uchar float extra\nproperty " + t.coordinate +
        " z\nelement face 2\nproperty " + t.id + " rank\nproperty list " + t.count + " " + t.index +
        " vertex_indices\nproperty " + t.id + " plant\nproperty list uchar float texcoord\nproperty " + t.id +
        " axis\nproperty " + t.id + " element\nproperty " + t.id + " kind\nproperty " + t.id +
        " time\nelement material 1\nproperty list int uchar name\nproperty float shine\nend_header\n";
    // Every number put below is small and, where its type varies, whole, so that it fits even a
    // char. The same mesh can then be written in all the types.
    Body b(format);
    // The two edges come before the vertices and have to be passed over by their size, which
    // changes with the index type.
    b.put("int", 0).put(t.index, 1).end().put("int", 1).put(t.index, 2).end();
    const double corners[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 3}};
    // Four corners of the base, then the apex as vertex 4.
    for (const auto& c : corners) {
        b.put("uchar", 200).put(t.coordinate, c[0]).put(t.coordinate, c[1]);
        // The list of two floats sits between y and z, so z is found only by reading the list's
        // count.
        b.put("uchar", 2).put("float", 0.5).put("float", 0.25).put(t.coordinate, c[2]).end();
    }
    // The quad: rank 4, four corners 0 to 3, then plant 1. Rank comes before the corner list and
    // the other ids after it.
    b.put(t.id, 4)
        .put(t.count, 4)
        .put(t.index, 0)
        .put(t.index, 1)
        .put(t.index, 2)
        .put(t.index, 3)
        .put(t.id, 1);
    // An empty texcoord list, which is its count alone, then axis 2, element 3, kind 0 and time 5.
    b.put("uchar", 0).put(t.id, 2).put(t.id, 3).put(t.id, 0).put(t.id, 5).end();
    // The side: rank 9, corners 0, 1 and 4, plant 6. Its ids all differ from the quad's, so a
    // mix-up between faces shows.
    b.put(t.id, 9).put(t.count, 3).put(t.index, 0).put(t.index, 1).put(t.index, 4).put(t.id, 6);
    // This face's texcoord list holds two values where the quad's held none, so faces of one
    // element differ in size and none can be found by a fixed stride. Axis 7, element 8, kind 2
    // and time 10 follow.
    b.put("uchar", 2)
        .put("float", 1)
        .put("float", 1)
        .put(t.id, 7)
        .put(t.id, 8)
        .put(t.id, 2)
        .put(t.id, 10)
        .end();
    // One material after the faces. It is not used, but the data must end exactly behind it, since
    // bytes left over are an error.
    b.put("int", 3).put("uchar", 65).put("uchar", 66).put("uchar", 67).put("float", 0.5).end();
    return header + b.bytes;
}

TEST(PlyMesh, EveryFormatAndTypeGivesTheSameTriangles)
{
    for (const PlyFormat format :
         {PlyFormat::ascii, PlyFormat::binaryLittleEndian, PlyFormat::binaryBigEndian}) {
        // Sixteen rounds take the coordinates and the ids through every type name, and the counts
        // and indices through all twelve integer names, without trying every combination.
        for (std::size_t k = 0; k < std::size(typeNames); ++k) {
            // The offsets keep the four roles on different types in most rounds. For k = 12 the
            // coordinates are float, the ids typeNames[17 % 16], int8, the counts integerNames[19
            // % 12], uint16, and the indices integerNames[12 % 12], char.
            const Types t{typeNames[k], typeNames[(k + 5) % std::size(typeNames)],
                          integerNames[(k + 7) % std::size(integerNames)],
                          integerNames[k % std::size(integerNames)]};
            SCOPED_TRACE(std::string(formatName(format)) + ": coordinates " + t.coordinate + ", ids " + t.id +
                         ", list " + t.count + " " + t.index);
            const PlyMesh m = parsePly(pyramid(format, t));
            EXPECT_EQ(m.format, format);
            EXPECT_EQ(m.positions, (std::vector<float>{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 1, 1, 3}));
            // The quad fanned from its first corner, then the triangle.
            EXPECT_EQ(m.triangles, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 1, 4}));
            // One entry per triangle, naming the face it was cut from: both halves of the quad say
            // 0.
            EXPECT_EQ(m.sourceFaces, (std::vector<std::size_t>{0, 0, 1}));
            // Counts the faces as the file has them, not the three triangles made of them.
            EXPECT_EQ(m.fileFaces, 2u);
            // Stops here if the count is wrong, as the loop below indexes the ids.
            ASSERT_EQ(m.ids.size(), 3u);
            // In the order plant, axis, element, kind, rank, which is not the file's order. The
            // first two rows are equal because both triangles of the quad carry its ids.
            const int want[3][5] = {{1, 2, 3, 0, 4}, {1, 2, 3, 0, 4}, {6, 7, 8, 2, 9}};
            for (int f = 0; f < 3; ++f) {
                const light::FaceIds& id = m.ids[f];
                EXPECT_EQ((std::vector<int>{id.plant, id.axis, id.element, id.kind, id.rank}),
                          (std::vector<int>(want[f], want[f] + 5)))
                    << "triangle " << f;
            }
            EXPECT_TRUE(m.hasTime);
            EXPECT_EQ(m.times, (std::vector<double>{5, 5, 10}));
            // True for the types whose every value a float holds exactly: the 8- and 16-bit
            // integers and float itself. A 32-bit integer can need more than a float's 24
            // significant bits, and so can a double.
            EXPECT_EQ(m.timeSingle, t.id != "double" && t.id != "float64" && t.id != "int" &&
                                        t.id != "int32" && t.id != "uint" && t.id != "uint32");
            // The obj_info line is not counted among the comments.
            ASSERT_EQ(m.comments.size(), 1u);
            EXPECT_EQ(m.comments[0].text, "made by hand");
            // Lines count from 1, with "ply" as the first and the format as the second.
            EXPECT_EQ(m.comments[0].line, 3);
        }
    }
}

TEST(PlyMesh, MissingIdsReadAsZeroAndKindAsLeaf)
{
    // Also tries the looser side of ascii: line ends of CR LF, a blank line between vertices,
    // spaces around the values, a plus sign, an exponent, and the other name of the corner list,
    // vertex_index.
    const PlyMesh m = parsePly(
        "ply\r\nformat ascii 1.0\r\nelement vertex 3\r\nproperty double x\r\nproperty double y\r\n"
        "property double z\r\nelement face 1\r\nproperty list uchar uint vertex_index\r\nend_header\r\n"
        "0.1 +2 -3e-2\r\n\r\n1 0 0\r\n  0 1 0  \r\n3 2 1 0\r\n");
    // The property is a double, so the text is read as one and then narrowed to float.
    EXPECT_EQ(m.positions[0], static_cast<float>(0.1));
    EXPECT_EQ(m.positions[1], 2.0f);
    EXPECT_EQ(m.positions[2], static_cast<float>(-3e-2));
    // The corners keep the file's order, here 2 1 0, so the triangle's facing is kept too.
    EXPECT_EQ(m.triangles, (std::vector<std::uint32_t>{2, 1, 0}));
    ASSERT_EQ(m.ids.size(), 1u);
    EXPECT_EQ(m.ids[0].plant, 0);
    EXPECT_EQ(m.ids[0].axis, 0);
    EXPECT_EQ(m.ids[0].element, 0);
    EXPECT_EQ(m.ids[0].rank, 0);
    // Kind is the one id whose default is a named constant; the others fall back to 0.
    EXPECT_EQ(m.ids[0].kind, light::leafKind);
    EXPECT_FALSE(m.hasTime);
    // Without a time property the list stays empty and is not filled with zeros.
    EXPECT_TRUE(m.times.empty());
}

TEST(PlyMesh, FloatTextReadsAsTheFloatABinaryFileHolds)
{
    // Float properties are read straight as floats, never through a double: the second text, just above
    // halfway between two floats, rounds to the halfway double and from there down to the even float.
    const char* texts[] = {"0.1", "1.0000000596046447753906251", "3.4028235e38", "1e-45",
                           "0.30000001192092896"};
    // The third text rounds to the largest finite float and the fourth to the smallest one above
    // zero, so neither may be refused or turned into infinity or zero.
    for (const char* text : texts) {
        const PlyMesh m =
            parsePly(std::string("ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\n") +
                     "property float y\nproperty float z\nelement face 1\n"
                     "property list uchar int vertex_indices\nend_header\n" +
                     text + " 0 0\n0 1 0\n1 0 0\n3 0 1 2\n");
        // Compared for exact equality, with strtof as the reference for a direct reading to float.
        EXPECT_EQ(m.positions[0], std::strtof(text, nullptr)) << text;
    }
}

// One file to be refused. The name only labels a failure.
struct BadFile {
    const char* name;
    // A std::string because binary data holds zero bytes, at which a plain C string would end.
    std::string bytes;
    const char* message;  // a part of the error
};

const std::string floatVertices = "element vertex 3\nproperty float x\nproperty float y\nproperty float z\n";
const std::string triangleFaces = "element face 1\nproperty list uchar int vertex_indices\n";

std::string asciiFile(const std::string& elements, const std::string& data)
{
    return "ply\nformat ascii 1.0\n" + elements + "end_header\n" + data;
}

// With floatVertices and triangleFaces this header takes 36 + 68 + 54 + 11 = 169 bytes, so the
// data starts at byte 169, counted from 0.
std::string littleFile(const std::string& elements, const std::string& data)
{
    return "ply\nformat binary_little_endian 1.0\n" + elements + "end_header\n" + data;
}

// Three float vertices and one triangle in binary little endian.
std::string binaryTriangle(int third = 2)
{
    // Three vertices of 12 bytes and a face of 1 + 3 x 4 make 49 bytes. After a header of 169 the
    // face starts at byte 205 and the file ends at 218.
    Body b(PlyFormat::binaryLittleEndian);
    for (int v = 0; v < 3; ++v) b.put("float", v).put("float", v == 1).put("float", 0);
    // The third corner can be set past the vertices, as 7 is below, without changing the size.
    b.put("uchar", 3).put("int", 0).put("int", 1).put("int", third);
    return b.bytes;
}

TEST(PlyMesh, BadFilesAreRefusedSayingWhere)
{
    const std::string vertices = "0 0 0\n1 0 0\n0 1 0\n";
    const std::string triangle = binaryTriangle();
    const BadFile cases[] = {
        {"no magic", "plx\nformat ascii 1.0\n", "not a PLY file: its first line is not 'ply'"},
        {"empty", "", "not a PLY file"},
        {"unknown format", "ply\nformat binary_middle_endian 1.0\nend_header\n",
         "header line 2: unknown format 'binary_middle_endian'"},
        {"unknown version", "ply\nformat ascii 2.0\nend_header\n", "header line 2: format version '2.0'"},
        {"unknown type", asciiFile("element vertex 1\nproperty real x\n", ""),
         "header line 4: unknown type 'real'"},
        {"float count",
         asciiFile(floatVertices + "element face 1\nproperty list float int vertex_indices\n", ""),
         "header line 8: the list 'vertex_indices' is counted by a float"},
        {"no end_header", "ply\nformat ascii 1.0\nelement vertex 0\n",
         "no end_header line (it ends after line 3)"},
        {"unknown line", asciiFile("elements vertex 3\n", ""),
         "header line 3: unknown header line 'elements vertex 3'"},
        {"property first", asciiFile("property float x\n", ""),
         "header line 3: a property before any element"},
        {"element first", "ply\nelement vertex 1\nformat ascii 1.0\nend_header\n",
         "header line 2: an element before the format line"},
        {"bad count", asciiFile("element vertex three\n", ""),
         "header line 3: the element 'vertex' counts 'three'"},
        {"twice the same property", asciiFile("element vertex 1\nproperty float x\nproperty double x\n", ""),
         "header line 5: a second property 'x' in the element 'vertex'"},
        {"no vertex element", asciiFile(triangleFaces, "3 0 1 2\n"), "the file has no vertex element"},
        {"no face element", asciiFile(floatVertices, vertices), "the file has no face element"},
        {"no faces",
         asciiFile(floatVertices + "element face 0\nproperty list uchar int vertex_indices\n", vertices),
         "header line 7: the face element holds no faces"},
        {"no z", asciiFile("element vertex 3\nproperty float x\nproperty float y\n" + triangleFaces, ""),
         "header line 3: the vertex element has no property z"},
        {"coordinate list",
         asciiFile("element vertex 3\nproperty float x\nproperty float y\nproperty list uchar float z\n" +
                       triangleFaces,
                   ""),
         "header line 6: the vertex property 'z' is a list"},
        {"no corners", asciiFile(floatVertices + "element face 1\nproperty int plant\n", ""),
         "header line 7: the face element has no vertex_indices list"},
        {"corners not a list", asciiFile(floatVertices + "element face 1\nproperty int vertex_indices\n", ""),
         "header line 8: the face property 'vertex_indices' is one number"},
        {"float corners",
         asciiFile(floatVertices + "element face 1\nproperty list uchar float vertex_indices\n", ""),
         "header line 8: the face property 'vertex_indices' lists float values"},
        {"id list", asciiFile(floatVertices + triangleFaces + "property list uchar int plant\n", ""),
         "header line 9: the face property 'plant' is a list"},
        {"ascii cut short", asciiFile(floatVertices + triangleFaces, "0 0 0\n1 0 0\n"),
         "the data ends after line 11, before vertex 2 of 3"},
        {"ascii faces cut short", asciiFile(floatVertices + triangleFaces, vertices),
         "the data ends after line 12, before face 0 of 1"},
        {"ascii short line", asciiFile(floatVertices + triangleFaces, "0 0 0\n1 0\n0 1 0\n3 0 1 2\n"),
         "line 11: vertex 1 of 3: the line ends before the element's last property"},
        {"ascii long line", asciiFile(floatVertices + triangleFaces, "0 0 0\n1 0 0 1\n0 1 0\n3 0 1 2\n"),
         "line 11: vertex 1 of 3: more values than the element's properties take"},
        {"ascii list past the line", asciiFile(floatVertices + triangleFaces, vertices + "4 0 1 2\n"),
         "line 13: face 0 of 1: the line ends before its list's 4 values"},
        {"ascii data after", asciiFile(floatVertices + triangleFaces, vertices + "3 0 1 2\n\n3 0 1 2\n"),
         "line 15: data after the last element"},
        {"ascii not a number", asciiFile(floatVertices + triangleFaces, "0 0 0\n1 zero 0\n0 1 0\n3 0 1 2\n"),
         "line 11: vertex 1 of 3: the value 'zero' is not a number (float)"},
        {"ascii not finite", asciiFile(floatVertices + triangleFaces, "0 0 0\n1 nan 0\n0 1 0\n3 0 1 2\n"),
         "line 11: vertex 1 of 3: y is no finite float"},
        {"ascii double beyond float",
         asciiFile(
             "element vertex 3\nproperty double x\nproperty float y\nproperty float z\n" + triangleFaces,
             "1e39 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"),
         "line 10: vertex 0 of 3: x is no finite float"},
        {"ascii index not whole", asciiFile(floatVertices + triangleFaces, vertices + "3 0 1.5 2\n"),
         "line 13: face 0 of 1: the value '1.5' is not a whole number (int)"},
        {"ascii beyond the type",
         asciiFile(floatVertices + "element face 1\nproperty list uchar uchar vertex_indices\n",
                   vertices + "3 0 1 256\n"),
         "line 13: face 0 of 1: the value '256' is outside the range of uchar"},
        {"index past the vertices", asciiFile(floatVertices + triangleFaces, vertices + "3 0 1 3\n"),
         "line 13: face 0 of 1: corner 2 names vertex 3, not one of the file's 3 vertices"},
        {"negative index", asciiFile(floatVertices + triangleFaces, vertices + "3 0 -1 2\n"),
         "line 13: face 0 of 1: corner 1 names vertex -1"},
        {"two corners", asciiFile(floatVertices + triangleFaces, vertices + "2 0 1\n"),
         "line 13: face 0 of 1: it has 2 corners; a face has at least 3"},
        {"id beyond an int",
         asciiFile(floatVertices + triangleFaces + "property uint plant\n",
                   vertices + "3 0 1 2 4000000000\n"),
         "line 14: face 0 of 1: 'plant' is 4000000000, beyond an int"},
        {"id not whole",
         asciiFile(floatVertices + triangleFaces + "property float axis\n", vertices + "3 0 1 2 1.5\n"),
         "line 14: face 0 of 1: the value '1.5' is not a whole number"},
        {"time not finite",
         asciiFile(floatVertices + triangleFaces + "property float time\n", vertices + "3 0 1 2 inf\n"),
         "line 14: face 0 of 1: its time is no finite number"},
        {"binary cut short",
         littleFile(floatVertices + triangleFaces, triangle.substr(0, triangle.size() - 3)),
         "byte 205: face 0 of 1: the data ends at byte 215"},
        {"binary bytes after", littleFile(floatVertices + triangleFaces, triangle + "xy"),
         "byte 218: 2 bytes after the last element"},
        {"binary index past the vertices", littleFile(floatVertices + triangleFaces, binaryTriangle(7)),
         "byte 205: face 0 of 1: corner 2 names vertex 7, not one of the file's 3 vertices"},
        {"binary count beyond the data",
         littleFile("element vertex 4000000000\nproperty float x\nproperty float y\nproperty float z\n" +
                        triangleFaces,
                    triangle),
         "header line 3: the header counts 4000000000 vertices, more than 49 bytes of data can hold"},
        {"binary list beyond the data",
         littleFile(floatVertices + triangleFaces, triangle.substr(0, 36) + "\xff"),
         "byte 205: face 0 of 1: the data ends at byte 206"},
        {"binary skipped element cut short",
         littleFile(floatVertices + triangleFaces + "element edge 5\nproperty int a\n", triangle + "1234"),
         "byte 248: edge 1 of 5: the data ends at byte 252"},
    };
    for (const BadFile& c : cases) {
        try {
            parsePly(c.bytes);
            // Does not end the test, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const PlyError& e) {
            // Looks for a part of the text only, so the wording around it can change. An exception
            // of another type is not caught here and fails the test.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": the error is\n  " << e.what() << "\nnot with\n  " << c.message;
        }
    }
}

// Has its own name because googletest does not let TEST and TEST_F share a suite name.
class PlyMeshFile : public ScratchFolderTest {};

TEST_F(PlyMeshFile, ErrorsNameTheFileAndAMissingFileIsAnInputError)
{
    const std::string path = write("cut.ply", asciiFile(floatVertices + triangleFaces, "0 0 0\n"));
    try {
        lighttool::readPlyFile(path);
        ADD_FAILURE() << "read a file cut short";
    } catch (const PlyError& e) {
        // rfind from position 0 can match only at the start, so this asks that the error begin
        // with the file's path, followed by the parser's own message.
        EXPECT_EQ(std::string(e.what()).rfind("the mesh '" + path + "': the data ends after line 10", 0), 0u)
            << e.what();
    }
    // A file that can't be read is a different error from one whose content is bad, so callers can
    // tell the two apart.
    EXPECT_THROW(lighttool::readPlyFile((dir / "none.ply").string()), support::InputError);
    // A folder exists but is no mesh to read, and counts as the same input error.
    EXPECT_THROW(lighttool::readPlyFile(dir.string()), support::InputError);
}

}  // namespace
