// A comma-separated file read whole: its header and its rows of text fields, with their line numbers.
#include "tools/fit/CsvTable.h"

#include "support/InputFile.h"

namespace fit {

namespace {

// One record from `at`: its fields, a quoted field running over line ends as
// a field of several lines, "" inside quotes one quote. `at` is left past the
// record's line end; `lines` counts the line ends read.
std::vector<std::string> nextRecord(const std::string& text, std::size_t& at, int& lines, bool& unclosed)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
                fields.back() += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n') ++lines;
                // A quoted line end written as CR LF is one line end, as read unquoted.
                if (!(c == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            ++lines;
            ++at;
            break;
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    unclosed = quoted;
    return fields;
}

bool blank(const std::vector<std::string>& fields)
{
    return fields.size() == 1 && fields[0].find_first_not_of(" \t") == std::string::npos;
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
    CsvTable table;
    table.path = path;
    // A UTF-8 byte-order mark, as spreadsheets write it, is not part of the first column's name.
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int lines = 0;
    while (at < text.size()) {
        const int number = lines + 1;  // the line the record starts on
        const std::size_t begin = at;
        bool unclosed = false;
        std::vector<std::string> fields = nextRecord(text, at, lines, unclosed);
        // A NUL byte would end a number early where it is read: 0<NUL>.95 as 0.
        const std::size_t nul = text.find('\0', begin);
        if (nul != std::string::npos && nul < at) {
            const std::size_t lineStart = text.rfind('\n', nul);
            const std::size_t column = lineStart == std::string::npos ? nul + 1 : nul - lineStart;
            throw DataError(path + " line " + std::to_string(number) + ": a NUL byte at column " +
                            std::to_string(column) + "; a table is text");
        }
        if (unclosed) {
            throw DataError(path + " line " + std::to_string(number) +
                            ": a quoted field is not closed before the end of the file");
        }
        if (blank(fields)) continue;
        if (table.header.empty()) {
            table.header = std::move(fields);
            continue;
        }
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
