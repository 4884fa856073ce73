// Where an installed program finds the plug-in and the shipped example: relative to its own file, never a
// build path.
#ifndef PEMLO_SUPPORT_INSTALL_LAYOUT_H
#define PEMLO_SUPPORT_INSTALL_LAYOUT_H

#include <string>
#include <vector>

namespace support {

// The folder of the running program's file, "." when the system cannot tell.
std::string programFolder();

// The folder of the file (program or shared library) that holds `code`, "."
// when the system cannot tell.
std::string folderOfCode(const void* code);

// Where a program in `folder` looks for libPemlo.so.0, in order: beside itself
// (the build tree), then the installed plug-in folder.
std::vector<std::string> pluginCandidates(const std::string& folder);

// The shipped example parameter file for a program in `folder`, installed or in
// the build tree, which mirrors the installed layout.
std::string exampleParameterFile(const std::string& folder);

}  // namespace support

#endif
