#pragma once
// The shape of the source tree, checked from the sources. The build names every folder (see
// UnbuiltFolders); the layering rules are checked from the #include lines of every source:
//   - platform/ includes nothing of a program (nor of tests/, bench/, tools/);
//   - no program includes another program's headers;
//   - fmkeep/model includes no Qt Widgets header, nothing of platform/ui, and nothing of
//     fmkeep's app, main, dialogs, runs or resources: the model builds on nothing above it.

#include <filesystem>
#include <string>
#include <vector>

namespace layering {

// The top-level folders that hold a program.
inline const std::vector<std::string> kPrograms = {"fmkeep", "grail", "progman", "setup"};

// One broken rule: "fmkeep/model/model.cpp:12: includes fmkeep/app/grail_link.h (why)".
using Violation = std::string;

// Checks every .h/.cpp below root (skipping hidden folders and build trees). widgets_dir is
// the folder holding Qt's Widgets headers (QWidget, QDialog, ...).
std::vector<Violation> Check(const std::filesystem::path& root,
                             const std::filesystem::path& widgets_dir);

// The folders below ROOT that have a CMakeLists.txt which no add_subdirectory() reaches from
// ROOT's own (relative to ROOT, sorted): a folder the build silently leaves out.
std::vector<std::string> UnbuiltFolders(const std::filesystem::path& root);

// The .cpp files below ROOT that no CMakeLists.txt names: not their folder's (by file name),
// nor an enclosing folder's (by the path from there). Sorted, relative to ROOT.
std::vector<std::string> UnlistedSources(const std::filesystem::path& root);

}  // namespace layering
