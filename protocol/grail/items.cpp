/*
 * Joins the fixed pieces of the header with an id or a password; the public functions only choose
 * the pieces.
 */
#include "protocol/grail/items.h"

namespace grail_format {

namespace {

// The head brings its own trailing space, so nothing goes between the pieces: conference 7 gives
// "subject id,title confid==7".
std::string Keyed(std::string_view head, std::string_view key, std::uint32_t id) {
  std::string out;
  out.append(head).append(key).append(kKeyIs).append(std::to_string(id));
  return out;
}

std::string Delete(std::string_view what, std::uint32_t id) {
  std::string out;
  out.append(kDeleteHead).append(what).append(std::to_string(id)).append(kCommandEnd);
  return out;
}

}  // namespace

std::string SubjectListItem(std::uint32_t conference) {
  return Keyed(kSubjectListHead, kSubjectListKey, conference);
}

std::string MessageListItem(std::uint32_t subject) {
  return Keyed(kMessageListHead, kMessageListKey, subject);
}

std::string SubjectAllItem(std::uint32_t subject) {
  return Keyed(kSubjectAllHead, kAllKey, subject);
}

std::string MessageAllItem(std::uint32_t message) {
  return Keyed(kMessageAllHead, kAllKey, message);
}

std::string DeleteMessageCommand(std::uint32_t message) {
  return Delete(kDeleteMessageArg, message);
}

std::string DeleteSubjectCommand(std::uint32_t subject) {
  return Delete(kDeleteSubjectArg, subject);
}

// Written straight into OUT, with no temporary holding the password. Room for its length plus 12
// bytes (10 before it, 2 after) keeps OUT from moving.
void AppendPasswordCommand(std::string& out, std::string_view password) {
  out.append(kPasswordHead).append(password).append(kCommandEnd);
}

}  // namespace grail_format
