#pragma once
// The texts of Grail's conversation: the request items, the poke items and the execute
// commands. Shared by grail, which parses them, and its clients, which make them, so a text
// stands here and nowhere else. Grail matches them without regard to letter case; clients send
// them as written here.
//
//   settings screendir
//   conference id,description
//   subject id,title confid==<id>
//   message id,sent subjectid==<id>
//   subject all id==<id>
//   message all id==<id>
//
// <id> is a 32-bit unsigned decimal. A poke names "subject" or "message" and carries an "all"
// record (records.h). Commands, one per execute: [password(<text>)], [delete(message,<id>)],
// [delete(subject,<id>)].

#include <cstdint>
#include <string>
#include <string_view>

namespace grail_format {

// The clipboard format of the requests, their answers and the pokes (CF_TEXT for executes).
inline constexpr char kFormatName[] = "Grail";

// Items without a key.
inline constexpr char kScreenDirItem[] = "settings screendir";
inline constexpr char kConferenceListItem[] = "conference id,description";

// Items with a key: head, key name, kKeyIs, the id.
inline constexpr char kSubjectListHead[] = "subject id,title ";
inline constexpr char kSubjectListKey[] = "confid";
inline constexpr char kMessageListHead[] = "message id,sent ";
inline constexpr char kMessageListKey[] = "subjectid";
inline constexpr char kSubjectAllHead[] = "subject all ";
inline constexpr char kMessageAllHead[] = "message all ";
inline constexpr char kAllKey[] = "id";
inline constexpr char kKeyIs[] = "==";

std::string SubjectListItem(std::uint32_t conference);  // "subject id,title confid==N"
std::string MessageListItem(std::uint32_t subject);     // "message id,sent subjectid==N"
std::string SubjectAllItem(std::uint32_t subject);      // "subject all id==N"
std::string MessageAllItem(std::uint32_t message);      // "message all id==N"

// Poke items.
inline constexpr char kSubjectPokeItem[] = "subject";
inline constexpr char kMessagePokeItem[] = "message";

// Commands: head, arguments, kCommandEnd.
inline constexpr char kPasswordHead[] = "[password(";
inline constexpr char kDeleteHead[] = "[delete(";
inline constexpr char kDeleteMessageArg[] = "message,";
inline constexpr char kDeleteSubjectArg[] = "subject,";
inline constexpr char kCommandEnd[] = ")]";

std::string DeleteMessageCommand(std::uint32_t message);  // "[delete(message,N)]"
std::string DeleteSubjectCommand(std::uint32_t subject);  // "[delete(subject,N)]"
// Appends "[password(PASSWORD)]" to OUT. The caller reserves room first when the secret must
// not be left behind in a smaller block.
void AppendPasswordCommand(std::string& out, std::string_view password);

}  // namespace grail_format
