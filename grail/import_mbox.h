#pragma once
// grail import-mbox: mail archives in mbox format become conferences.
//
//   grail import-mbox [--db FILE] [--description D | --conference ID|NAME] MBOX...
//
// Each archive becomes one new conference, described by the file's name without its
// extension (or by --description, allowed with a single archive only), cut to 60 bytes of
// code page 1252; with --conference the archives go into that existing conference instead.
// Its messages are taken in archive order, so their ids ascend in that order.
//
// Duplicates. A message whose Message-ID (without one: the SHA-256 of its headers and body)
// the conference holds already, or that came earlier in the archive, is skipped and counted.
// A message stored before origins were kept counts as held when its title, date, author,
// recipient and body are those the archive's message would get; it is then given the
// origin, so importing the same archive again imports nothing.
// A message goes into the subject whose title is byte for byte its own title, made at the
// first message that carries it. The title is the Subject header, RFC 2047 decoded from any
// charset, converted to code page 1252 ('?' for characters the page lacks, control characters
// as spaces), reply markers and all, cut to 40 bytes. Author and recipient are the decoded
// From and To headers, the body the first text/plain part (else the first text part).
//
// Send time: the Date header in UTC. When it is missing or unusable, the date of the archive's
// "From " line is taken (unless it is 1970-01-01 00:00:00, which tools write for "no date");
// failing that, the time of the message before; for the first message of an archive, the
// time of the import. Such messages are counted in the summary.
//
// A message that cannot be parsed is reported on stderr (file, ordinal, line, reason) and
// skipped as broken. Each archive is imported in one transaction: a database failure leaves nothing
// of that archive behind. The summary per archive goes to stdout.

#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace grail {

class Store;

// Runs the subcommand on the arguments after its name. Returns 0 when every archive was
// imported (skipped messages included), 1 when some archive failed, 2 on bad usage.
int RunImportMboxCommand(const QStringList& args);

struct MboxImport {
  bool ok = false;  // false: nothing of this archive was stored; `error` says why
  std::string error;
  uint32_t conference = 0;
  size_t imported = 0;
  size_t duplicates = 0;  // already in the conference (or earlier in the archive)
  size_t broken = 0;      // could not be parsed
  size_t subjects = 0;
  size_t undated = 0;  // imported with a send time from the fallbacks above
};

// Starts the MIME library with its fallback charset pinned to UTF-8, whatever the locale: the
// library takes a text in a charset it does not know as the locale's, so without this the
// POSIX locale of a cron job would store other bytes than a UTF-8 desktop. Call once, before
// the first import and before any thread starts (it sets LC_ALL for a moment).
void InitMimeLibrary();

// Imports one archive as a new conference described by `description` (code page 1252; cut
// to 60 bytes), or into conference INTO when it is not 0. Broken messages are reported on
// `diagnostics`, named after `display_name`; progress goes there too when `progress` is set.
MboxImport ImportMbox(Store& store, const std::filesystem::path& mbox, std::string_view description,
                      std::string_view display_name, std::FILE* diagnostics, bool progress,
                      uint32_t into = 0);

}  // namespace grail
