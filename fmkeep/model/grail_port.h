#pragma once
// The model's port to Grail: a request, a poke and an execute, each synchronous, each telling
// why it failed (requests may be asked ahead), and the typed calls the model and the runs make of
// them (the texts and records are protocol/grail's). The program's GrailLink implements the three;
// tests implement them over a table or a scripted server.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fmkeep {

// Why a transaction with Grail failed.
enum class TGrailFailure {
  kNone,      // done: data came, or Grail acknowledged
  kNoLink,    // there is no conversation (never opened, or ended already)
  kRefused,   // Grail answered, but with no data or a refusal
  kTimedOut,  // no answer in time
  kLinkLost,  // Grail ended or broke the conversation; the link has said so, the program ends
  kNoMemory,  // no memory for the transaction or its data
};

// The result of a poke or an execute.
struct TGrailResult {
  TGrailFailure Failure = TGrailFailure::kNone;

  [[nodiscard]] bool Ok() const { return Failure == TGrailFailure::kNone; }
  // The link is gone (lost, or none): nothing more can be sent.
  [[nodiscard]] bool LinkGone() const {
    return Failure == TGrailFailure::kLinkLost || Failure == TGrailFailure::kNoLink;
  }
};

// The result of a request: the reply bytes exactly as Grail sent them, when Ok().
struct TGrailReply : TGrailResult {
  std::string Data;
};

class TGrailPort {
 public:
  virtual ~TGrailPort() = default;

  // ITEM and COMMAND as protocol/grail/items.h makes them; BYTES a record to write, for a
  // poke item. All code page 1252.
  virtual TGrailReply GrailRequest(std::string_view item) = 0;
  virtual TGrailResult GrailPoke(std::string_view item, std::string_view bytes) = 0;
  virtual TGrailResult GrailExecute(std::string_view command) = 0;
  // Asks for ITEMS at once, without waiting: the GrailRequest calls that follow for the same
  // items, in the same order, take their replies (a failure is the one the request would
  // have had then). Any other call drops those still ahead, as GrailDropAhead does; what was
  // dropped is asked again when wanted, never answered from before. A port that cannot ask
  // ahead does nothing here, and GrailRequest asks as always.
  virtual void GrailRequestAhead(const std::vector<std::string>& items) { (void)items; }
  virtual void GrailDropAhead() {}

  // The list replies: the conferences, the subjects of CONFERENCE, the messages of SUBJECT.
  TGrailReply Conferences();
  TGrailReply Subjects(std::uint32_t conference);
  TGrailReply Messages(std::uint32_t subject);
  // The "all" record of a subject or a message.
  TGrailReply SubjectRecord(std::uint32_t subject);
  TGrailReply MessageRecord(std::uint32_t message);
  // Pokes SUBJECT_RECORD (as SubjectRecord read it) back with TITLE, or MESSAGE_RECORD (as
  // MessageRecord read it) with SUBJECT. A record too short for the field is refused here and
  // nothing is sent.
  TGrailResult Rename(std::string subject_record, std::string_view title);
  TGrailResult Move(std::string message_record, std::uint32_t subject);
  TGrailResult DeleteMessage(std::uint32_t id);
  TGrailResult DeleteSubject(std::uint32_t id);
};

}  // namespace fmkeep
