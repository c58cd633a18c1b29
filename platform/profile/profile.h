#pragma once
// Profile files (INI) with the semantics old Windows programs relied on.
//
// Files are given as host paths. Bytes are code page 1252; CRLF and LF both read, and a
// rewritten file keeps the line ending it had (CRLF for a new file).
// Section and key names match without regard to (ASCII) case; of duplicate sections or keys
// the first wins; blanks around names and values are trimmed; a value in matching double
// quotes loses them. A missing file reads as an empty one.
// A line "[name]" starts a section (a line starting with '[' and lacking ']' too); ';' starts
// a comment. Comments, lines without '=' or with an empty key, and lines before the first
// section are ignored on read and kept on rewrite. A NUL byte ends what a line says.
//
// Every write goes to a temporary file beside the target, is flushed, synced and renamed into
// place; a failed write returns false, with errno saying why (EINVAL for a name or line that
// is refused), and leaves the old file intact.

#include <string>
#include <vector>

namespace platform {

// Copies the value of KEY in SECTION into BUF (BUF_SIZE bytes, at most BUF_SIZE-1 characters
// and a terminating NUL), or DEFAULT_VALUE (null reads as "") when the key is missing.
// With KEY null: the key names of SECTION, each NUL-terminated, in file order, each name once
// (its first spelling), the list ended by a second NUL. With SECTION null: the section names
// in the same way ("[]" is left out: its empty name would end the list). A list that does not
// fit is cut, as the old API did: the last name that does not fit is cut short, and the buffer
// ends in two NULs. Returns the number of bytes copied, not counting the final NUL (for a cut
// list BUF_SIZE-2). BUF_SIZE 0 copies nothing and returns 0.
int GetPrivateProfileString(const char* section, const char* key, const char* default_value,
                            char* buf, int buf_size, const std::string& file);

// Convenience: the value as a string (no length cut), or DEFAULT_VALUE when missing.
std::string GetProfileValue(const std::string& section, const std::string& key,
                            const std::string& default_value, const std::string& file);

// Convenience: the key names of SECTION / the section names, in file order, each once,
// without the list cut.
std::vector<std::string> GetProfileKeyNames(const std::string& section, const std::string& file);
std::vector<std::string> GetProfileSectionNames(const std::string& file);

// The integer value of KEY: DEFAULT_VALUE only when the key is missing; otherwise the leading
// decimal number of the value with optional sign ("+1" is 1, "42A9" is 42, "B12" is 0), 0
// when the value has none, wrapping modulo 2^32 as the old 32-bit API did.
int GetPrivateProfileInt(const char* section, const char* key, int default_value,
                         const std::string& file);

// Writes KEY=VALUE in SECTION, making file and section when missing and keeping every other
// line, comment and blank line as it was. VALUE null deletes the key (every copy of it in
// the section); KEY null deletes the whole section (every section of that name). Returns
// false on failure (the file is then unchanged): the file cannot be read or replaced, or a
// name or value could not be read back as written (a line break anywhere, ']' in a section
// name, '=' in a key name, a key name that is empty or starts with ';' or '['). A change
// that changes nothing does not touch the file. All three null does nothing and succeeds.
[[nodiscard]] bool WritePrivateProfileString(const char* section, const char* key,
                                             const char* value, const std::string& file);

// Replaces the whole of SECTION by the given "key=value" lines (each NUL-terminated, the list
// ended by a second NUL) in one atomic file replacement; made at the end when missing.
// Comments inside the old section go with it; blank lines before the next section stay.
// LINES null deletes the section. False, with the file unchanged, when a line holds a line
// break or starts with '[' (it would begin another section), or the write fails.
[[nodiscard]] bool WritePrivateProfileSection(const char* section, const char* lines,
                                              const std::string& file);

}  // namespace platform
