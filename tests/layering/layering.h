#pragma once
// The shape of the source tree, checked from the sources. The build names every folder (see
// UnbuiltFolders); the layering rules are checked from the #include lines of every source:
//   - platform/ includes nothing of a program (nor of tests/, bench/, tools/);
//   - no program includes another program's headers;
//   - fmkeep/model includes no Qt Widgets header, nothing of platform/ui, and nothing of
//     fmkeep's app, main, dialogs, runs or resources: the model builds on nothing above it;
//   - setup/core, progman and fmkeep/runs (but for fmkeep/runs/dialogs) include no Qt Widgets
//     header and nothing of platform/ui (setup/core nothing of setup/ui either): no widgets
//     here; the runs include nothing of fmkeep's app, main, dialogs, resources or run dialogs,
//     since carrying out a plan needs only the model's ports; nor do the runs' tests
//     (tests/fmkeep/runs, but for its dialogs/);
//   - protocol/ (the formats two programs speak) includes nothing but the standard library and
//     its own headers: no Qt, no platform, no program;
//   - Grail's format has one home, protocol/grail: no other source of a program or of platform/
//     writes an item or command text of it as a string literal, nor (in fmkeep/ and grail/) a
//     record offset (a constant kSomethingAt = N, substr(N, kSomeField), data() + N).

#include <filesystem>
#include <string>
#include <vector>

namespace layering {

// The top-level folders that hold a program.
inline const std::vector<std::string> kPrograms = {"fmkeep", "grail", "progman", "setup"};

// The texts of Grail's items and commands, as a string literal begins with them.
inline const std::vector<std::string> kGrailTexts = {
    "settings screendir", "conference id,description",
    "subject id,title",   "message id,sent",
    "subject all",        "message all",
    "[delete(",           "[password("};

// One broken rule: "fmkeep/model/model.cpp:12: includes fmkeep/app/grail_link.h (why)", or
// "fmkeep/runs/a.cpp:7: writes ... (why)" for Grail's format written outside its home.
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

// The includes of a library's sources (and of the headers of its folder) that name a header of
// another library below ROOT which it does not link, directly or through what it links:
// "setup/core/install_run.cpp:5: includes platform/msgbox/message_box_flags.h (links no
// platform_msgbox)". A header belongs to the library of its folder that lists its .cpp, or to
// the only library of its folder. The libraries of tests/ and bench/ are not looked at. Sorted.
std::vector<Violation> UnlinkedIncludes(const std::filesystem::path& root);

// The chain by which TARGET (a library or program of the lists below ROOT) links Qt Widgets,
// directly or through what it links: "fmkeep_runs_test -> fmkeep_runs -> Qt6::Widgets"; "" when
// it links none; "no target TARGET" when no list defines it.
std::string WidgetsLink(const std::filesystem::path& root, const std::string& target);

}  // namespace layering
