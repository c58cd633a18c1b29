// bench_fmkeep_preview: the preview of a run over one conference of 8191 messages (the most one
// subject list of Grail's can bring) in 1456 subjects, a third of the titles with a reply
// marker and most messages past the day limit, held in memory as the model holds them after
// loading. Measured, each against its floor:
//   the plan (MakePlan)          against one plain pass that copies every message and tests its
//                                age, the least any plan must do;
//   the preview dialog, filled   against a bare QTreeWidget given as many plain rows;
//   the plan as JSON and as text (printed, no floor: they write what the plan holds).
// Offscreen; prints the median of ITERATIONS runs and the ratios.
//
//   bench_fmkeep_preview [ITERATIONS]   (default 5)

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bench/placement.h"
#include "fmkeep/model/dates.h"
#include "fmkeep/model/plan.h"
#include "fmkeep/model/plan_text.h"
#include "fmkeep/resources/init_fmkeep_resources.h"
#include "fmkeep/runs/dialogs/preview_dlg.h"
#include "platform/ui/app_style.h"
#include "platform/ui/headless.h"
#include "platform/ui/resources.h"

namespace {

constexpr std::uint32_t kMessages = 8191;
constexpr std::uint32_t kSubjects = 1456;
constexpr std::int32_t kToday = 2459397;  // 2021-07-01

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TBase {
  fmkeep::TConferenceList conferences;
  fmkeep::TSettingList settings;
  fmkeep::TResponseList markers;
};

std::unique_ptr<TBase> MakeBase() {
  auto base = std::make_unique<TBase>();
  base->markers.Add(fmkeep::TResponse(1, "Re:"));
  base->markers.Add(fmkeep::TResponse(2, "AW:"));
  auto conference = std::make_unique<fmkeep::TConference>(1, "Allgemeines");
  fmkeep::TConference& c = *conference;
  std::uint32_t message = 1;
  for (std::uint32_t s = 1; s <= kSubjects; ++s) {
    // Titles repeat every 400 subjects; every third carries a marker.
    const std::string topic = "Topic " + std::to_string(s % 400);
    const std::string title = s % 3 == 0 ? "Re: " + topic : topic;
    const fmkeep::TSubject* same = c.Subjects.FirstThat(
        [&title](const fmkeep::TSubject& x) { return x.TitleText() == title; });
    auto subject = std::make_unique<fmkeep::TSubject>(c, s, title, same ? same->Id : fmkeep::kNoId);
    subject->ReplyIndex = s - 1;
    const std::uint32_t count = kMessages / kSubjects + (s <= kMessages % kSubjects ? 1 : 0);
    for (std::uint32_t i = 0; i < count; ++i, ++message) {
      const std::uint32_t age = (message * 37) % 400;  // days
      const std::uint32_t sent =
          static_cast<std::uint32_t>(kToday - static_cast<std::int32_t>(age) - fmkeep::kSentBase) *
          fmkeep::kMinutesPerDay;
      subject->Messages.Add(std::make_unique<fmkeep::TMessage>(*subject, message, sent));
    }
    subject->MessagesLoaded = 1;
    c.Subjects.Add(std::move(subject));
  }
  c.SubjectsLoaded = 1;
  base->settings.Add(std::make_unique<fmkeep::TConfSetting>(c, 1, 90, 1));
  base->conferences.Add(std::move(conference));
  return base;
}

}  // namespace

int main(int argc, char** argv) {
  if (!benchplace::Init("bench_fmkeep_preview")) return 1;
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  platform::ui::EnsureDisplayPlatform();
  QApplication app(argc, argv);
  platform::ui::ApplyAppStyle();
  InitFmkeepResources();
  platform::ui::ResourceError error;
  if (!platform::ui::LoadAppResources(QStringLiteral("fmkeep"), &error)) {
    std::fprintf(stderr, "resources: %s\n", error.ToString().toLocal8Bit().constData());
    return 1;
  }
  const std::unique_ptr<TBase> base = MakeBase();

  std::vector<double> floor_plan, plan_times, json_times, text_times, floor_tree, dialog_times;
  fmkeep::TPlan plan;
  std::size_t rows = 0;
  for (int i = 0; i < iterations; ++i) {
    floor_plan.push_back(Seconds([&] {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> copied;
      std::uint32_t old = 0;
      const std::uint32_t cutoff = fmkeep::AgeCutoff(kToday, 90);
      for (fmkeep::TConference& c : base->conferences)
        for (fmkeep::TSubject& s : c.GetSubjects())
          for (const fmkeep::TMessage& m : s.GetMessages()) {
            copied.emplace_back(m.Id, m.Sent);
            old += fmkeep::IsOld(m.Sent, cutoff);
          }
      if (old == 0 || copied.empty()) std::fprintf(stderr, "?");
    }));
    plan_times.push_back(Seconds([&] {
      plan = fmkeep::MakePlan(base->conferences, base->settings, base->markers, kToday);
    }));
    std::string out;
    json_times.push_back(Seconds([&] { out = fmkeep::PlanToJson(plan); }));
    text_times.push_back(Seconds([&] { out = fmkeep::PlanToText(plan, false); }));

    rows = 0;
    dialog_times.push_back(Seconds([&] {
      fmkeep::TPreviewDlg dlg(nullptr, plan, false);
      dlg.Create();
      QApplication::processEvents();
      std::function<void(QTreeWidgetItem*)> count = [&](QTreeWidgetItem* item) {
        ++rows;
        for (int k = 0; k < item->childCount(); ++k) count(item->child(k));
      };
      for (int k = 0; k < dlg.Tree()->topLevelItemCount(); ++k) count(dlg.Tree()->topLevelItem(k));
      dlg.Destroy();
    }));
    floor_tree.push_back(Seconds([&] {
      QTreeWidget tree;
      auto* root = new QTreeWidgetItem(&tree);
      root->setText(0, QStringLiteral("root"));
      for (std::size_t k = 1; k < rows; ++k)
        (new QTreeWidgetItem(root))->setText(0, QString::number(static_cast<qulonglong>(k)));
      root->setExpanded(true);
      tree.show();
      QApplication::processEvents();
    }));
  }
  std::printf(
      "plan of %u messages in %u subjects: %u renames, %u merges (%u moves), %u deletions, "
      "%u subjects removed; the tree has %zu rows\n",
      kMessages, kSubjects, plan.Renames(), plan.Merges(), plan.Moves(), plan.Deletions(),
      plan.RemovedSubjects(), rows);
  const double p = Median(plan_times), fp = Median(floor_plan);
  const double d = Median(dialog_times), fd = Median(floor_tree);
  std::printf("MakePlan            %8.2f ms   floor (copy and age test) %8.3f ms   ratio %6.1f\n",
              p * 1e3, fp * 1e3, p / fp);
  std::printf("preview dialog      %8.2f ms   floor (bare tree, %zu rows) %6.2f ms   ratio %6.1f\n",
              d * 1e3, rows, fd * 1e3, d / fd);
  std::printf("plan as JSON        %8.2f ms\n", Median(json_times) * 1e3);
  std::printf("plan as text        %8.2f ms\n", Median(text_times) * 1e3);
  return 0;
}
