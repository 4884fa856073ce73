// The element table pemlo-grow writes as CSV, read back column by column as the writer streams it.
#include "python/src/ElementTableColumns.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace pemlo_python {

namespace {

// The table's ids: whole numbers in every run, whatever their values.
const char* const integerColumns[] = {"plant", "axis", "parent", "kind", "rank", "element", "category"};

bool isIntegerColumn(const std::string& name)
{
    return std::find_if(std::begin(integerColumns), std::end(integerColumns),
                        [&](const char* n) { return name == n; }) != std::end(integerColumns);
}

// Succeeds only when the number fills the whole cell: as an integer "12" passes, but "1.5" stops
// at the point and fails, as do an empty cell, a leading space and a value out of range for T.
template <class T>
bool parsed(std::string_view cell, T& value)
{
    const char* end = cell.data() + cell.size();
    const std::from_chars_result r = std::from_chars(cell.data(), end, value);
    return r.ec == std::errc() && r.ptr == end;
}

// Cuts at every comma and knows no quoting, so "a,,b" gives three cells, the middle one empty, and
// an empty line gives one empty cell. The cells are views into `line` and hold only as long as its
// characters do.
void splitCells(std::string_view line, std::vector<std::string_view>& out)
{
    out.clear();
    for (;;) {
        const std::size_t comma = line.find(',');
        out.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos) return;
        line.remove_prefix(comma + 1);
    }
}

}  // namespace

ElementTableColumns::ElementTableColumns() = default;

// A last line without a newline is still in `pending` and is read here as a full row, so a call in
// the middle of a line would take its first part for the whole.
std::vector<TableColumn>& ElementTableColumns::columns()
{
    if (!pending.empty()) {
        row(pending);
        pending.clear();
    }
    return table;
}

// No put area is ever set, so single characters arrive here one by one and longer writes go
// through xsputn; both end in take().
ElementTableColumns::int_type ElementTableColumns::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    take(&ch, 1);
    return c;
}

std::streamsize ElementTableColumns::xsputn(const char* s, std::streamsize n)
{
    take(s, static_cast<std::size_t>(n));
    return n;
}

// Rows may be split anywhere between writes: "1,2" followed by "3\n4" reads the row "1,23" and
// leaves "4" in `pending`.
void ElementTableColumns::take(const char* s, std::size_t n)
{
    const char* end = s + n;
    while (s < end) {
        const char* newline =
            static_cast<const char*>(std::memchr(s, '\n', static_cast<std::size_t>(end - s)));
        if (newline == nullptr) {
            pending.append(s, end);
            return;
        }
        // A line that lies whole in this write is read in place, without a copy.
        if (pending.empty()) {
            row(std::string_view(s, static_cast<std::size_t>(newline - s)));
        } else {
            pending.append(s, newline);
            row(pending);
            pending.clear();
        }
        s = newline + 1;
    }
}

void ElementTableColumns::row(std::string_view line)
{
    ++lines;
    splitCells(line, items);
    if (lines == 1) {
        for (const std::string_view name : items) {
            TableColumn column;
            column.name = std::string(name);
            column.kind = isIntegerColumn(column.name) ? TableColumn::integer : TableColumn::real;
            table.push_back(std::move(column));
        }
        return;
    }
    const std::string where = "line " + std::to_string(lines) + " of the element table";
    if (items.size() != table.size()) {
        throw std::runtime_error(where + " has " + std::to_string(items.size()) + " cells for " +
                                 std::to_string(table.size()) + " columns");
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        TableColumn& column = table[i];
        const std::string_view cell = items[i];
        double real = 0.0;
        // A column whose first cell is no number holds words.
        if (lines == 2 && column.kind == TableColumn::real && !parsed(cell, real))
            column.kind = TableColumn::text;
        // The kind is settled by now: a real column that began with 3.5 throws at a later word,
        // and an id column never turns into text.
        switch (column.kind) {
            case TableColumn::integer: {
                std::int64_t whole = 0;
                if (!parsed(cell, whole))
                    throw std::runtime_error(where + ": '" + std::string(cell) + "' in " + column.name +
                                             " is no whole number");
                column.integers.push_back(whole);
                break;
            }
            case TableColumn::real:
                if (!parsed(cell, real))
                    throw std::runtime_error(where + ": '" + std::string(cell) + "' in " + column.name +
                                             " is no number");
                column.reals.push_back(real);
                break;
            case TableColumn::text: {
                const auto known = std::find(column.words.begin(), column.words.end(), cell);
                // The code is taken before the word is added, since adding may invalidate `known`.
                // With two words stored, a new one is found at the end, gets code 2 and is then
                // stored at index 2.
                column.codes.push_back(static_cast<std::int32_t>(known - column.words.begin()));
                if (known == column.words.end()) column.words.emplace_back(cell);
                break;
            }
        }
    }
}

}  // namespace pemlo_python
