// Running pemlo-grow from a test and reading back what it wrote: commands, scratch folders, the element
// table, GLB.
#ifndef PEMLO_TESTS_GROW_RUN_H
#define PEMLO_TESTS_GROW_RUN_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace growtest {

namespace fs = std::filesystem;

// Runs shell commands and the pemlo-grow program for a test and parses what they leave on disk. A
// test takes a scratch folder from freshFolder and hands an argument list to runGrow, which quotes
// it and passes one command line to runCommand; the exit code and both output streams come back as
// a RunResult. The readers turn the written files into values: readTable takes the identity
// columns of the element table, readGlb splits a GLB into its chunks, and attributeAt follows
// accessor and buffer view to one vertex's number.
struct RunResult {
    int status;  // the exit code, or -1 when the program did not exit
    std::string out;
    std::string err;
};

inline std::string quoted(const std::string& s)
{
    std::string q = "'";
    // Within single quotes the shell expands nothing, but a single quote cannot stand there
    // either. It closes the string, adds an escaped quote and opens the string again.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder of its own for each test.
inline fs::path freshFolder(const std::string& name)
{
    // The process id keeps test programs that run at the same time apart. Within one process two
    // tests need different names, or the second call deletes the first one's files.
    const fs::path dir = fs::temp_directory_path() / ("pemlo-grow-test-" + std::to_string(getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline RunResult runCommand(const std::string& command, const fs::path& dir)
{
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    // std::system gives back a status and no text, so both streams go to files that are read
    // afterwards. Input from /dev/null means a program that reads it meets the end of file instead
    // of waiting.
    const int raw = std::system(
        (command + " >" + quoted(out.string()) + " 2>" + quoted(err.string()) + " </dev/null").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

inline RunResult runGrow(const std::vector<std::string>& args, const fs::path& dir)
{
    std::string command = quoted(PEMLO_GROW_PROGRAM);
    for (const std::string& a : args) command += " " + quoted(a);
    return runCommand(command, dir);
}

// One row of elements.csv: the element's identity.
struct TableRow {
    std::string time;
    int plant, axis, parent, kind, rank, element;
    bool operator<(const TableRow& o) const
    {
        // Time is compared as text, so "120" sorts before "20". Parent, kind and rank take no
        // part.
        return std::tie(time, plant, axis, element) < std::tie(o.time, o.plant, o.axis, o.element);
    }
};

inline std::vector<std::string> cellsOf(const std::string& line)
{
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    return cells;
}

// The rows of the table; `header` receives its first line.
inline std::vector<TableRow> readTable(const fs::path& file, std::string& header)
{
    std::istringstream csv(readFile(file));
    std::getline(csv, header);
    std::vector<TableRow> rows;
    for (std::string line; std::getline(csv, line);) {
        const std::vector<std::string> c = cellsOf(line);
        // Short lines, such as an empty one, are passed over, which also keeps c[7] in range.
        // c[5], the kind's name, is left out below.
        if (c.size() < 8) continue;
        rows.push_back({c[0], std::stoi(c[1]), std::stoi(c[2]), std::stoi(c[3]), std::stoi(c[4]),
                        std::stoi(c[6]), std::stoi(c[7])});
    }
    return rows;
}

// A GLB's JSON and binary chunks.
struct Glb {
    nlohmann::json json;
    std::string bin;
};

inline Glb glbOf(const std::string& bytes)
{
    auto word = [&](std::size_t at) {
        std::uint32_t w = 0;
        std::memcpy(&w, bytes.data() + at, 4);
        return w;
    };
    Glb glb;
    EXPECT_EQ(bytes.substr(0, 4), "glTF");
    EXPECT_EQ(word(8), bytes.size());
    // The file header takes 12 bytes. The JSON chunk's length follows at 12, its type at 16 and
    // its text at 20.
    const std::uint32_t jsonLength = word(12);
    glb.json = nlohmann::json::parse(bytes.substr(20, jsonLength));
    const std::size_t binAt = 20 + jsonLength;
    // The binary chunk may be absent. Its length stands at binAt and its type 4 bytes on, so the
    // data starts after 8.
    if (binAt < bytes.size()) glb.bin = bytes.substr(binAt + 8, word(binAt));
    return glb;
}

inline Glb readGlb(const fs::path& file)
{
    return glbOf(readFile(file));
}

// The value of a scalar vertex attribute, whatever its component type.
inline double attributeAt(const Glb& glb, int accessor, std::size_t vertex)
{
    const nlohmann::json& a = glb.json["accessors"][accessor];
    const nlohmann::json& view = glb.json["bufferViews"][a["bufferView"].get<int>()];
    // Without a byteStride the values are taken as packed 4-byte ones: vertex 3 then lies 12 bytes
    // past the two offsets.
    const std::size_t stride = view.value("byteStride", 4);
    const std::size_t at = view["byteOffset"].get<std::size_t>() + a.value("byteOffset", 0) + vertex * stride;
    // 5123 is glTF's code for an unsigned short, 5126 its code for a float.
    if (a["componentType"] == 5123) {
        std::uint16_t v;
        std::memcpy(&v, glb.bin.data() + at, 2);
        return v;
    }
    EXPECT_EQ(a["componentType"], 5126);
    float v;
    std::memcpy(&v, glb.bin.data() + at, 4);
    return v;
}

}  // namespace growtest

#endif
