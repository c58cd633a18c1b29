#pragma once
// grail dump: the whole message base as UTF-8 JSON on stdout.
//
//   grail dump [--db FILE] --json
//
//   {"conferences":[{"id":1,"description":"...","subjects":[
//     {"id":1,"title":"...","messages":[{"id":1,"sent":1048215600,"author":"..."}]}]}]}
//
// Conferences, their subjects and their messages each in ascending id order; texts converted
// from code page 1252. Written as it is read, so a base of any size dumps in constant memory.

#include <QStringList>
#include <cstdio>
#include <string>

namespace grail {

class Store;

// Runs the subcommand on the arguments after its name: 0 done, 1 failure, 2 bad usage.
int RunDumpCommand(const QStringList& args);

// Writes the JSON of the whole base to `out`. On failure returns false with `error` set;
// what was written by then is incomplete.
[[nodiscard]] bool DumpJson(Store& store, std::FILE* out, std::string* error);

}  // namespace grail
