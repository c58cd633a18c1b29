#pragma once
// The model's port to Grail: a request, a poke and an execute, each synchronous, each telling
// why it failed. The program's GrailLink implements it over DDE; tests implement it over a
// table or a scripted server.

#include <string>
#include <string_view>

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
  TGrailFailure failure = TGrailFailure::kNone;

  [[nodiscard]] bool Ok() const { return failure == TGrailFailure::kNone; }
  // The link is gone (lost, or none): nothing more can be sent.
  [[nodiscard]] bool LinkGone() const {
    return failure == TGrailFailure::kLinkLost || failure == TGrailFailure::kNoLink;
  }
};

// The result of a request: the reply bytes exactly as Grail sent them, when Ok().
struct TGrailReply : TGrailResult {
  std::string data;
};

class TGrailPort {
 public:
  virtual ~TGrailPort() = default;

  // ITEM such as "conference id,description"; COMMAND such as "[delete(message,12)]"; BYTES
  // a record to write, for ITEM "subject" or "message". All code page 1252.
  virtual TGrailReply GrailRequest(std::string_view item) = 0;
  virtual TGrailResult GrailPoke(std::string_view item, std::string_view bytes) = 0;
  virtual TGrailResult GrailExecute(std::string_view command) = 0;
};

}  // namespace fmkeep
