// The element table pemlo-grow writes as CSV, read back column by column as the writer streams it.
#ifndef PEMLO_PYTHON_ELEMENT_TABLE_COLUMNS_H
#define PEMLO_PYTHON_ELEMENT_TABLE_COLUMNS_H

#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace pemlo_python {

// One column under the CSV's own name, of one kind of value: the table's ids as
// integers, its words as codes into `words`, every other column as reals.
struct TableColumn {
    enum Kind { integer, real, text };
    std::string name;
    Kind kind = real;
    std::vector<std::int64_t> integers;
    std::vector<double> reals;        // each the double nearest the written number
    std::vector<std::int32_t> codes;  // a text cell's index in `words`
    std::vector<std::string> words;   // a text column's distinct cells, in order of first use
};

// A stream buffer that takes the CSV text as it comes and keeps only its
// columns. Throws std::runtime_error, naming the line, for a row whose cells do
// not fit its header or its columns' kinds.
class ElementTableColumns : public std::streambuf {
public:
    ElementTableColumns();

    // The columns, once the writer has flushed its last row.
    std::vector<TableColumn>& columns();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

private:
    void take(const char* s, std::size_t n);
    void row(std::string_view line);

    std::vector<TableColumn> table;
    std::vector<std::string_view> items;  // the cells of the row being read
    std::string pending;                  // the part of a line not yet ended
    long long lines = 0;
};

}  // namespace pemlo_python

#endif
