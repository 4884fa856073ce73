// A comma-separated file read whole: its header and its rows of text fields, with their line numbers.
#ifndef PEMLO_FIT_CSV_TABLE_H
#define PEMLO_FIT_CSV_TABLE_H

#include <stdexcept>
#include <string>
#include <vector>

namespace fit {

// Bad input data: the message names the file and the row.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CsvTable {
    std::string path;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;  // line of each row in the file, from 1

    // Index of the column named `name`, or -1.
    int column(const std::string& name) const;
    // "FILE line N"
    std::string where(std::size_t row) const;
};

// Reads `path`: the first non-blank line is the header; fields may be quoted
// with "" (a doubled quote inside stands for one). Blank lines are skipped.
// Throws DataError when the file cannot be read (a folder, a device, more than
// 64 MiB), has no header, holds a NUL byte, or a row has fewer fields than the header.
CsvTable readCsv(const std::string& path);

// The same from the table's text already in memory, named `name` in messages.
CsvTable parseCsv(const std::string& name, const std::string& text);

}  // namespace fit

#endif
