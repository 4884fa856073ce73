// The checker's report as JSON, for scripts: the same values and findings as the text report.
#include "tools/check/JsonReport.h"

#include "tools/check/CheckedFile.h"
#include "tools/check/Findings.h"
#include "tools/check/NumberText.h"

namespace {

using json = nlohmann::ordered_json;

const char* stopName(ParameterReadStop stop)
{
    switch (stop) {
        case ParameterReadStop::complete:
            return "complete";
        case ParameterReadStop::cannotOpen:
            return "cannotOpen";
        case ParameterReadStop::readError:
            return "readError";
        case ParameterReadStop::endOfFile:
            return "endOfFile";
        case ParameterReadStop::notANumber:
            return "notANumber";
        case ParameterReadStop::outOfRange:
            return "outOfRange";
    }
    return "complete";
}

json number(float value)
{
    return floatAsShortDouble(value);
}

json table(const CheckedFile& file, int entry, const Pemloparameter& table)
{
    json pairs = json::array();
    const std::vector<couple>& written = file.entries[entry].written;
    for (std::size_t i = 0; i < table.points.size(); ++i) {
        const couple& c = table.points[i];
        if (parameterEntry(entry).angles) {
            json pair = {{"age", number(c.x)}};
            if (i < written.size()) pair["degrees"] = number(written[i].y);
            pair["radians"] = number(c.y);
            pairs.push_back(pair);
        } else {
            pairs.push_back({{"age", number(c.x)}, {"value", number(c.y)}});
        }
    }
    return pairs;
}

}  // namespace

nlohmann::ordered_json reportAsJson(const CheckedFile& file, const std::vector<Finding>& findings)
{
    const PemloPlugin& p = *file.plugin;
    json values = json::object();
    for (int entry = 1; entry <= parameterEntryCount; ++entry) {
        const ParameterEntry& e = parameterEntry(entry);
        switch (e.kind) {
            case EntryKind::category:
                values[e.field] = p.*e.categoryField;
                break;
            case EntryKind::number:
                if (e.optional) {
                    values[e.field] = {{"value", number(p.*e.numberField)},
                                       {"source", file.fromFile(entry) ? "file" : "default"}};
                } else {
                    values[e.field] = number(p.*e.numberField);
                }
                break;
            case EntryKind::table:
                values[e.field] = table(file, entry, p.*e.tableField);
                break;
        }
    }

    json list = json::array();
    for (const Finding& f : findings) {
        json item = {{"level", levelName(f.level)}};
        item["entry"] = f.entry > 0 ? json(f.entry) : json(nullptr);
        item["field"] = f.entry > 0 ? json(parameterEntryField(f.entry)) : json(nullptr);
        item["label"] = f.label.empty() ? json(nullptr) : json(f.label);
        item["line"] = f.line > 0 ? json(f.line) : json(nullptr);
        item["column"] = f.column > 0 ? json(f.column) : json(nullptr);
        item["message"] = f.message;
        list.push_back(item);
    }

    return {
        {"file", file.path},
        {"read",
         {{"stop", stopName(file.report.stop)},
          {"stopEntry", file.report.stopEntry},
          {"entriesRead", file.report.entriesRead}}},
        // A file that was not read holds no values of its own.
        {"values", file.readable() ? values : json(nullptr)},
        {"findings", list},
        {"errors", countLevel(findings, FindingLevel::error)},
        {"warnings", countLevel(findings, FindingLevel::warning)},
        {"notes", countLevel(findings, FindingLevel::note)},
    };
}
