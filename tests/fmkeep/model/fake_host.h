#pragma once
// A TModelHost for tests: Grail answers from a table of item -> reply bytes (a missing item
// gives no data), and every box, beep, progress text, wait cursor and quit request is logged.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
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

class FakeHost : public fmkeep::TModelHost {
 public:
  std::optional<std::string> GrailRequest(const std::string& item) override {
    requests.push_back(item);
    const auto it = replies.find(item);
    if (it == replies.end()) return std::nullopt;
    return it->second;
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
  void Beep(unsigned kind) override { beeps.push_back(kind); }
  int MessageBox(const std::string& text, unsigned flags, bool owned_by_main) override {
    boxes.push_back({text, flags, owned_by_main, probe ? probe() : std::string()});
    return box_answer;
  }
  void BeginWaitCursor() override { ++wait_depth; }
  void EndWaitCursor() override {
    EXPECT_GT(wait_depth, 0);
    --wait_depth;
  }
  void RequestQuit() override { quit = true; }
  bool QuitRequested() const override { return quit; }
  void FillConferenceList() override { ++fills; }
  fmkeep::TMainWindowState& MainWindow() override { return main; }
  fmkeep::TProgramState& Program() override { return program; }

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
  std::vector<unsigned> beeps;
  std::vector<Box> boxes;
  std::vector<Progress> progress;
  std::function<std::string()> probe;
  int box_answer = 1;
  bool progress_open = false;
  int progress_opens = 0;
  int wait_depth = 0;
  bool quit = false;
  int fills = 0;
  fmkeep::TMainWindowState main;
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

// A private home with FMKEEP.CFG and FMKEEP.INI paths, a fake host and the model on it.
class FmkeepModel : public ::testing::Test {
 protected:
  FmkeepModel() {
    host.program.ConfigPath = (home.path() / "FMKEEP.CFG").string();
    host.program.IniPath = (home.path() / "FMKEEP.INI").string();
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
  fmkeep::TModel model{host};
};

}  // namespace fmkeep_test
