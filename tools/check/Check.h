// pemlo-check's core as a library: check one parameter file, get its findings or a starting file.
//
// Link the CMake target `pemlo_check_core`. It reads files exactly as the
// plug-in does (with the plug-in's own reader, linked in statically), so a
// finding's line and column point at the item the plug-in itself stumbles on.
//
//   std::vector<Finding> findings = checkParameterFile("plant.param");
//   for (const Finding& f : findings)
//       std::printf("%d:%d: %s: %s\n", f.line, f.column, levelName(f.level), f.message.c_str());
//
// Each Finding (tools/check/Findings.h) carries its level (error, warning or
// note), the entry it concerns (1 to 17, or 0 for the whole file), that entry's
// label as written (empty when it was not read), its line and column (from 1,
// or 0 when none applies) and a message in a modeller's words. A file with any
// error is one the plug-in will not read as meant; findingsFail(findings, strict)
// says whether pemlo-check (with --strict or not) fails it. The call never throws for a
// bad file (a missing, unreadable or oversized one is an error finding); it may
// throw std::bad_alloc. It uses the stand-in host's clock while it checks, so
// calls must not run at the same time as each other or as a growing plant in
// the same process.
#ifndef PEMLO_CHECK_CHECK_H
#define PEMLO_CHECK_CHECK_H

#include <string>
#include <vector>

#include "tools/check/Findings.h"

namespace check {

// Every finding about the file at `path`, ordered by line; with `plant`, also
// where its leaf range takes in that plant's stem or tiller categories.
std::vector<Finding> checkParameterFile(const std::string& path, const HostPlant* plant = nullptr);

// A complete, valid parameter file with every entry under its conventional
// label, one entry to a line and a table's pairs one to a line below it.
std::string parameterFileTemplate();

}  // namespace check

#endif
