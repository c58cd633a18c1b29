#pragma once
// The model's two ports for tests (FakeHost) and the fixture of a model on them in a private
// home, with reply builders for the three lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fmkeep/model/model.h"
#include "fmkeep/model/replies.h"
#include "tests/support/temp_home.h"

namespace fmkeep_test {

struct Box {
  std::string text;
  unsigned flags = 0;
  bool owned_by_main = false;
  std::string probe;  // what the test's probe said when the box came
};

struct Progress {
  std::string title, conference, subject;
};

// The model's two ports for tests: Grail answers from a table of item -> reply bytes (a
// missing item: refused, no data), and every box with its beep, progress text and wait cursor
// is logged.
class FakeHost : public fmkeep::TGrailPort, public fmkeep::TUserPort {
 public:
  // ---- TGrailPort ----
  fmkeep::TGrailReply GrailRequest(std::string_view item) override {
    requests.emplace_back(item);
    calls.push_back("request " + std::string(item));
    fmkeep::TGrailReply reply;
    const auto it = replies.find(std::string(item));
    if (it == replies.end())
      reply.Failure = fmkeep::TGrailFailure::kRefused;
    else
      reply.Data = it->second;
    return reply;
  }
  // Logged only: the table answers every request as it comes.
  void GrailRequestAhead(const std::vector<std::string>& items) override {
    ahead.push_back(items);
    calls.push_back("ahead " + std::to_string(items.size()));
  }
  void GrailDropAhead() override { calls.push_back("drop"); }
  fmkeep::TGrailResult GrailPoke(std::string_view, std::string_view) override {
    ADD_FAILURE() << "the model pokes nothing";
    return {fmkeep::TGrailFailure::kRefused};
  }
  fmkeep::TGrailResult GrailExecute(std::string_view) override {
    ADD_FAILURE() << "the model executes nothing";
    return {fmkeep::TGrailFailure::kRefused};
  }

  // ---- TUserPort ----
  int MessageBox(unsigned beep, const std::string& text, unsigned flags,
                 bool owned_by_main) override {
    beeps.push_back(beep);
    boxes.push_back({text, flags, owned_by_main, probe ? probe() : std::string()});
    return box_answer;
  }
  bool OpenProgress(bool) override {
    if (progress_open) return false;
    progress_open = true;
    ++progress_opens;
    return true;
  }
  void ShowProgress(const std::string& title, const std::string& conference,
                    const std::string& subject) override {
    EXPECT_TRUE(progress_open) << "progress text without a progress dialog";
    progress.push_back({title, conference, subject});
  }
  void CloseProgress() override {
    EXPECT_TRUE(progress_open) << "progress closed twice";
    progress_open = false;
  }
  void BeginWaitCursor() override { ++wait_depth; }
  void EndWaitCursor() override {
    EXPECT_GT(wait_depth, 0);
    --wait_depth;
  }
  // The model reports a failure through OnFailure; ending the program is the caller's.
  void EndProgram(int) override { ADD_FAILURE() << "the model ends no program"; }
  bool QuitRequested() const override { return false; }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& b : boxes) texts.push_back(b.text);
    return texts;
  }
  int RequestsOf(const std::string& item) const {
    int n = 0;
    for (const std::string& r : requests) n += r == item;
    return n;
  }

  std::map<std::string, std::string> replies;
  std::vector<std::string> requests;
  // The requests, asks ahead and drops, in order ("request ITEM", "ahead N", "drop"), and the
  // items of each ask ahead.
  std::vector<std::string> calls;
  std::vector<std::vector<std::string>> ahead;
  std::vector<unsigned> beeps;
  std::vector<Box> boxes;
  std::vector<Progress> progress;
  std::function<std::string()> probe;
  int box_answer = 1;
  bool progress_open = false;
  int progress_opens = 0;
  int wait_depth = 0;
  fmkeep::TProgramState program;
};

// Reply bytes. COUNT defaults to the number of records.
inline void PutU32(std::string& out, std::uint32_t v) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  fmkeep::WriteU32(out, at, v);
}

inline std::string Field(const std::string& text, std::size_t size) {
  std::string f = text.substr(0, size);
  f.resize(size, '\0');
  return f;
}

struct IdText {
  std::uint32_t id;
  std::string text;
};

inline std::string ConferenceReply(const std::vector<IdText>& records, long count = -1) {
  std::string out;
  PutU32(out, count < 0 ? records.size() : static_cast<std::uint32_t>(count));
  for (const IdText& r : records) {
    PutU32(out, r.id);
    out += Field(r.text, fmkeep::kDescriptionSize);
  }
  return out;
}

inline std::string SubjectReply(const std::vector<IdText>& records, long count = -1) {
  std::string out;
  PutU32(out, count < 0 ? records.size() : static_cast<std::uint32_t>(count));
  for (const IdText& r : records) {
    PutU32(out, r.id);
    out += Field(r.text, fmkeep::kTitleSize);
  }
  return out;
}

struct IdSent {
  std::uint32_t id;
  std::uint32_t sent;
};

inline std::string MessageReply(const std::vector<IdSent>& records, long count = -1) {
  std::string out;
  PutU32(out, count < 0 ? records.size() : static_cast<std::uint32_t>(count));
  for (const IdSent& r : records) {
    PutU32(out, r.id);
    PutU32(out, r.sent);
  }
  return out;
}

inline const char kConferenceItem[] = "conference id,description";
inline std::string SubjectItem(std::uint32_t conference) {
  return "subject id,title confid==" + std::to_string(conference);
}
inline std::string MessageItem(std::uint32_t subject) {
  return "message id,sent subjectid==" + std::to_string(subject);
}

// A private home with FMKEEP.CFG and FMKEEP.INI paths, the fake ports and the model on them.
// FILLS counts the model's OnListsChanged calls.
class FmkeepModel : public ::testing::Test {
 protected:
  FmkeepModel() {
    host.program.ConfigPath = (home.path() / "FMKEEP.CFG").string();
    host.program.IniPath = (home.path() / "FMKEEP.INI").string();
    model.OnListsChanged = [this] { ++fills; };
  }
  void TearDown() override {
    EXPECT_EQ(host.wait_depth, 0) << "wait cursor left on";
    EXPECT_FALSE(host.progress_open) << "progress dialog left open";
  }
  std::filesystem::path Cfg() const { return host.program.ConfigPath; }
  std::filesystem::path Bak() const { return home.path() / "FMKEEP.BAK"; }
  std::filesystem::path Ini() const { return host.program.IniPath; }

  zeltest::TempHome home;
  FakeHost host;
  fmkeep::TModel model{host, host, host.program};
  int fills = 0;
};

}  // namespace fmkeep_test
