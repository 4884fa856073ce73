// A comma-separated file read whole: its header and its rows of text fields, with their line numbers.
#include "tools/fit/CsvTable.h"

#include <sstream>

#include "support/InputFile.h"

namespace fit {

namespace {

// Turns comma-separated text into a header and rows of strings, keeping each row's line number for
// later messages. Reading from a path only loads the text and hands it to the parser, so both ways
// in follow the same rules. The text is cut at newlines before any quote is looked at, so a quoted
// field cannot span two lines.
std::vector<std::string> splitFields(const std::string& line)
{
    // Starting with one empty field keeps empty ones: "a,,b" gives three fields and a trailing
    // comma gives an empty last one.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            // Inside quotes, a""b reads as a"b; the second quote is skipped here, or it would end
            // the quoted part.
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                fields.back() += '"';
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            // Dropping the carriage return of a CRLF line keeps it off the last header name, which
            // column() compares exactly.
            fields.back() += c;
        }
    }
    return fields;
}

bool blank(const std::string& line)
{
    return line.find_first_not_of(" \t\r") == std::string::npos;
}

}  // namespace

int CsvTable::column(const std::string& name) const
{
    // With duplicate names the leftmost column wins.
    for (std::size_t k = 0; k < header.size(); ++k) {
        if (header[k] == name) return static_cast<int>(k);
    }
    return -1;
}

std::string CsvTable::where(std::size_t row) const
{
    // `row` is an index into `rows`, not a line number, and must be in range.
    return path + " line " + std::to_string(lines[row]);
}

CsvTable readCsv(const std::string& path)
{
    std::string text;
    try {
        text = support::readInputFile(path, "the table");
    } catch (const support::InputError& e) {
        // Rethrown so that callers handle unreadable files and malformed tables as one type.
        throw DataError(e.what());
    }
    return parseCsv(path, text);
}

CsvTable parseCsv(const std::string& path, const std::string& text)
{
    std::istringstream in(text);
    CsvTable table;
    table.path = path;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank lines are skipped, so messages give the line an editor shows.
        ++number;
        if (blank(line)) continue;
        // A NUL byte would end a number early where it is read: 0<NUL>.95 as 0.
        const std::size_t nul = line.find('\0');
        if (nul != std::string::npos) {
            throw DataError(path + " line " + std::to_string(number) + ": a NUL byte at column " +
                            std::to_string(nul + 1) + "; a table is text");
        }
        std::vector<std::string> fields = splitFields(line);
        if (table.header.empty()) {
            table.header = std::move(fields);
            continue;
        }
        // Longer rows pass with their extra fields kept; any index found by column() is therefore
        // valid in every stored row.
        if (fields.size() < table.header.size()) {
            throw DataError(path + " line " + std::to_string(number) + ": " + std::to_string(fields.size()) +
                            " fields where the header has " + std::to_string(table.header.size()));
        }
        table.rows.push_back(std::move(fields));
        table.lines.push_back(number);
    }
    if (table.header.empty()) throw DataError(path + ": the file is empty (no header, no rows)");
    return table;
}

}  // namespace fit
