#pragma once
// The layering rules of the source tree, checked from the #include lines of every source:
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

}  // namespace layering
