// The checker's report as JSON, for scripts: the same values and findings as the text report.
#include "tools/check/JsonReport.h"

#include <ostream>
#include <sstream>

#include "model/ParameterFile.h"
#include "support/NumberText.h"
#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"

namespace check {

using support::floatAsShortDouble;

namespace {

using json = nlohmann::ordered_json;

// Widened straight to double, a float would show its rounding error in the report: 0.4f would
// print as 0.4000000059604645.
json number(float value)
{
    return floatAsShortDouble(value);
}

std::string dumped(const json& value)
{
    // An indent of -1 keeps the value on one line. The replace handler puts U+FFFD where a path or
    // label holds bytes that are no UTF-8; the default handler would throw there and cut the
    // report short.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A table's pairs one to a line, each made and written on its own, so that a
// table of millions of pairs never stands in memory as JSON.
void writeTable(std::ostream& out, const CheckedFile& file, int entry, const Pemloparameter& table)
{
    const std::vector<couple>& written = file.entries[entry].written;
    const bool angles = parameterEntry(entry).angles;
    out << '[';
    for (std::size_t i = 0; i < table.points.size(); ++i) {
        const couple& c = table.points[i];
        json pair = {{"age", number(c.x)}};
        if (angles) {
            // `written` can be shorter than the table, and is empty when the reader took no pair
            // of this entry; such a pair carries its radians alone.
            if (i < written.size()) pair["degrees"] = number(written[i].y);
            pair["radians"] = number(c.y);
        } else {
            pair["value"] = number(c.y);
        }
        out << (i == 0 ? "\n" : ",\n") << "      " << dumped(pair);
    }
    out << (table.points.empty() ? "]" : "\n    ]");
}

// Needs `file.plugin` set, as checkText and checkFile both leave it. The braces and commas are
// written by hand so that each table can go straight to the stream.
void writeValues(std::ostream& out, const CheckedFile& file)
{
    const model::Parameters& p = *file.plugin;
    out << "{";
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& e = parameterEntry(entry);
        out << (entry == 1 ? "\n" : ",\n") << "    " << dumped(e.field) << ": ";
        switch (e.kind) {
            case EntryKind::category:
                out << dumped(p.*e.categoryField);
                break;
            case EntryKind::number:
                // An optional entry says where its value came from: with entriesRead at 15, an
                // optional entry 16 is marked "default".
                if (e.optional) {
                    out << dumped({{"value", number(p.*e.numberField)},
                                   {"source", file.fromFile(entry) ? "file" : "default"}});
                } else {
                    out << dumped(number(p.*e.numberField));
                }
                break;
            case EntryKind::table:
                writeTable(out, file, entry, p.*e.tableField);
                break;
        }
    }
    out << "\n  }";
}

}  // namespace

void writeJsonReport(std::ostream& out, const CheckedFile& file, const std::vector<Finding>& findings)
{
    json list = json::array();
    for (const Finding& f : findings) {
        json item = {{"level", levelName(f.level)}};
        // Zero and the empty label mean "none" in a Finding; they become null, so that each
        // finding has the same keys.
        item["entry"] = f.entry > 0 ? json(f.entry) : json(nullptr);
        item["field"] = f.entry > 0 ? json(parameterEntryField(f.entry)) : json(nullptr);
        item["label"] = f.label.empty() ? json(nullptr) : json(f.label);
        item["line"] = f.line > 0 ? json(f.line) : json(nullptr);
        item["column"] = f.column > 0 ? json(f.column) : json(nullptr);
        item["message"] = f.message;
        list.push_back(item);
    }
    const json read = {{"stop", parameterReadStopName(file.report.stop)},
                       {"stopEntry", file.report.stopEntry},
                       {"entriesRead", file.report.entriesRead}};
    // The frame is plain text, so strings from outside must pass through dumped to be quoted and
    // escaped.
    out << "{\n  \"file\": " << dumped(file.path) << ",\n  \"read\": " << dumped(read) << ",\n  \"values\": ";
    // A file that was not read holds no values of its own.
    if (file.readable()) {
        writeValues(out, file);
    } else {
        out << "null";
    }
    out << ",\n  \"findings\": [";
    for (std::size_t i = 0; i < list.size(); ++i) out << (i == 0 ? "\n    " : ",\n    ") << dumped(list[i]);
    out << (list.empty() ? "]" : "\n  ]");
    out << ",\n  \"errors\": " << countLevel(findings, FindingLevel::error)
        << ",\n  \"warnings\": " << countLevel(findings, FindingLevel::warning)
        << ",\n  \"notes\": " << countLevel(findings, FindingLevel::note) << "\n}\n";
}

// Parses the text that writeJsonReport makes, so both forms hold the same report and a slip in the
// handwritten frame throws a parse error here. The whole report stands in memory, tables included,
// unlike when it is streamed.
nlohmann::ordered_json reportAsJson(const CheckedFile& file, const std::vector<Finding>& findings)
{
    std::ostringstream text;
    writeJsonReport(text, file, findings);
    return json::parse(text.str());
}

}  // namespace check
