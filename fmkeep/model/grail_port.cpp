/*
 * Turns each typed call into the item or command text for Grail and hands it to one of the three
 * virtual transactions, whose result goes back unchanged. Reading is a request, changing a title
 * or a subject is a poke of the whole record, and deleting is an execute.
 */
#include "fmkeep/model/grail_port.h"

#include "protocol/grail/items.h"
#include "protocol/grail/records.h"

namespace fmkeep {

namespace fmt = grail_format;

TGrailReply TGrailPort::Conferences() {
  return GrailRequest(fmt::kConferenceListItem);
}

TGrailReply TGrailPort::Subjects(std::uint32_t conference) {
  return GrailRequest(fmt::SubjectListItem(conference));
}

TGrailReply TGrailPort::Messages(std::uint32_t subject) {
  return GrailRequest(fmt::MessageListItem(subject));
}

TGrailReply TGrailPort::SubjectRecord(std::uint32_t subject) {
  return GrailRequest(fmt::SubjectAllItem(subject));
}

TGrailReply TGrailPort::MessageRecord(std::uint32_t message) {
  return GrailRequest(fmt::MessageAllItem(message));
}

TGrailResult TGrailPort::Rename(std::string subject_record, std::string_view title) {
  // The record is this function's own string, so patching it does not alter one the caller still
  // holds. Rename and Move need the full record, because the poke sends all of it back and not
  // just the changed field.
  if (!fmt::PatchSubjectTitle(subject_record, title)) return {TGrailFailure::kRefused};
  return GrailPoke(fmt::kSubjectPokeItem, subject_record);
}

TGrailResult TGrailPort::Move(std::string message_record, std::uint32_t subject) {
  if (!fmt::PatchMessageSubject(message_record, subject)) return {TGrailFailure::kRefused};
  return GrailPoke(fmt::kMessagePokeItem, message_record);
}

TGrailResult TGrailPort::DeleteMessage(std::uint32_t id) {
  return GrailExecute(fmt::DeleteMessageCommand(id));
}

TGrailResult TGrailPort::DeleteSubject(std::uint32_t id) {
  return GrailExecute(fmt::DeleteSubjectCommand(id));
}

}  // namespace fmkeep
