/*
 * Fills a base that holds no conference yet with invented conferences, subjects and messages drawn
 * from word lists by a seeded generator. RunDemoCommand checks the options and sizes and opens the
 * base; MakeDemoBase then takes each conference through plans, titles, message counts, start times
 * and authors, writes its subjects, and writes its messages in order of time. One Random feeds all
 * of this, so a draw added, dropped or moved changes what comes after it for a given seed.
 * Everything goes through one BulkWriter, committed once at the end.
 */
#include "grail/demo.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QDate>
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "grail/db_option.h"
#include "grail/store.h"
#include "platform/codepage/codepage.h"

namespace grail {

namespace {

// Julian day number of day 0 of the records' day count.
constexpr int64_t kDayZero = 1721425;

// splitmix64: small, fast and the same everywhere (the standard distributions are not).
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  // The state is a plain counter that steps by an odd constant and wraps at 64 bits, so it meets
  // every 64-bit value before it repeats; the mixing works on a copy. The step comes before the
  // mixing, so a seed of 0 serves as well as another.
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); n > 0.
  uint64_t Below(uint64_t n) {
    // Takes the high 64 bits of the 128-bit product: a draw of 2^63 with n = 100 gives 50. It
    // costs exactly one draw whatever n is, where a rejection loop would take a varying number.
    return static_cast<uint64_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
  }
  bool Percent(unsigned p) { return Below(100) < p; }
  template <typename Items>
  const auto& Pick(const Items& items) {
    // ITEMS must not be empty. The result refers into ITEMS, so it lasts no longer than they do.
    return items[Below(std::size(items))];
  }

 private:
  uint64_t state_;
};

enum class Language { kEnglish, kGerman };

struct ConferenceTopic {
  const char* description;  // UTF-8
  Language language;
};

// The last one is longer than the field on purpose: it arrives cut to 60 bytes.
constexpr ConferenceTopic kConferences[] = {
    {"General Chat", Language::kEnglish},
    {"Sysop-Treff", Language::kGerman},
    {"Programmers' Corner", Language::kEnglish},
    {"Turbo Pascal & Delphi", Language::kGerman},
    {"C und C++", Language::kGerman},
    {"Amiga Programmierung", Language::kGerman},
    {"Atari ST Talk", Language::kEnglish},
    {"PC Hardware & Tuning", Language::kGerman},
    {"Modems & DFÜ", Language::kGerman},
    {"Windows 3.1 Hilfe", Language::kGerman},
    {"OS/2 Warp Users", Language::kEnglish},
    {"Linux für Einsteiger", Language::kGerman},
    {"Unix & Internet", Language::kEnglish},
    {"Fidonet Echo Regional", Language::kGerman},
    {"Spiele & Cheats", Language::kGerman},
    {"Games Discussion", Language::kEnglish},
    {"Flohmarkt - Biete/Suche", Language::kGerman},
    {"Buy & Sell", Language::kEnglish},
    {"Musik & MIDI", Language::kGerman},
    {"Science Fiction & Fantasy", Language::kEnglish},
    {"Politik aktuell", Language::kGerman},
    {"Kochrezepte", Language::kGerman},
    {"Photography", Language::kEnglish},
    {"Amateurfunk", Language::kGerman},
    {"Ham Radio", Language::kEnglish},
    {"Modelleisenbahn", Language::kGerman},
    {"Mac Users Group", Language::kEnglish},
    {"Novell Networking", Language::kEnglish},
    {"Datenbanken: dBase, Clipper, Access", Language::kGerman},
    {"Movies & TV", Language::kEnglish},
    {"Sport", Language::kGerman},
    {"Travel Tips", Language::kEnglish},
    {"Jobs & Careers", Language::kEnglish},
    {"Recht & Steuern", Language::kGerman},
    {"Börse & Finanzen", Language::kGerman},
    {"Astronomie", Language::kGerman},
    {"Virus Alerts", Language::kEnglish},
    {"Shareware-Neuheiten", Language::kGerman},
    {"Grafik & Raytracing", Language::kGerman},
    {"Demo-Szene", Language::kGerman},
    {"Mailbox-Software", Language::kGerman},
    {"Point-Software, Tosser & Editoren", Language::kGerman},
    {"Internet-Zugang", Language::kGerman},
    {"Books & Literature", Language::kEnglish},
    {"Auto & Motorrad", Language::kGerman},
    {"Heimwerker & Garten", Language::kGerman},
    {"Aquaristik", Language::kGerman},
    {"Fahrrad & Touren", Language::kGerman},
    {"Help for New Users", Language::kEnglish},
    {"Diskussionsforum für alle Fragen rund um Datenfernübertragung, Modems und ISDN",
     Language::kGerman},
};

// These bring their own article or "my" where they need one, as they go into the templates
// unchanged. Topic turns a small first letter into a capital when the thing opens the title.
constexpr const char* kThingsEnglish[] = {
    "my modem",
    "the ZyXEL U-1496E",
    "a Sound Blaster 16",
    "Turbo Pascal 7.0",
    "MS-DOS 6.22",
    "Windows 3.11",
    "OS/2 Warp 3",
    "Linux 1.2",
    "the Amiga 4000",
    "an Atari Falcon",
    "FrontDoor 2.12",
    "GoldED",
    "a CD-ROM drive",
    "my SCSI card",
    "the HP DeskJet 500",
    "Doom II",
    "Monkey Island 2",
    "X-Wing",
    "a 540 MB disk",
    "SIMMs",
    "the ET4000",
    "an NE2000 card",
    "QEMM 7",
    "Norton Commander",
    "PKZIP 2.04g",
    "ARJ 2.41",
    "a 17 inch monitor",
    "the mouse driver",
    "the BBS",
    "the nodelist",
    "fossil drivers",
    "Telix",
};

constexpr const char* kThingsGerman[] = {
    "Modem",
    "ZyXEL U-1496E",
    "Soundblaster 16",
    "Turbo Pascal 7.0",
    "MS-DOS 6.22",
    "Windows 3.11",
    "OS/2 Warp 3",
    "Linux 1.2",
    "Amiga 4000",
    "Atari Falcon",
    "FrontDoor 2.12",
    "CrossPoint 3.0",
    "ISDN-Karte",
    "CD-ROM-Laufwerk",
    "SCSI-Controller",
    "Drucker",
    "Festplatte",
    "Speichererweiterung",
    "Grafikkarte",
    "Netzwerkkarte",
    "Nodeliste",
    "Fossil-Treiber",
    "Tastaturtreiber",
    "Bildschirmschoner",
    "Terminalprogramm",
    "Packer",
    "Mailer",
    "Tosser",
    "Schaltplan",
    "Kühlkörper",
    "Lötkolben",
    "Joystick",
};

// Templates: "%" stands for a thing.
constexpr const char* kTemplatesEnglish[] = {
    "Help with %",        "% for sale",          "Question about %", "Problems with %",
    "Anyone using %?",    "% vs. the rest",      "Looking for %",    "Review: %",
    "% crashes on start", "Setting up %",        "Cheap %",          "Where to get %",
    "Tips for %",         "% - is it worth it?",
};

// Each entry needs a "%": Topic replaces the first one it finds, and without any the replace would
// throw.
constexpr const char* kTemplatesGerman[] = {
    "Problem mit %",
    "Suche %",
    "Biete %",
    "Frage zu %",
    "Wer kennt sich mit % aus?",
    "% gesucht",
    "% stürzt ab",
    "Erfahrungen mit %",
    "Tips zu %",
    "% billig abzugeben",
    "Ärger mit %",
    "% einrichten",
    "Treiber für %",
    "% oder lieber was anderes?",
};

// Whole titles; several are longer than 40 bytes and arrive cut.
constexpr const char* kFixedEnglish[] = {
    "Hello everybody!",
    "Test",
    "New here",
    "Merry Christmas",
    "Happy New Year",
    "Sysop please read",
    "Looking for a good shareware text editor for DOS with macro support",
    "Why does my mailer hang up after the EMSI handshake every time?",
    "Offline reader",
    "Upload ratio",
};

// Umlauts and ß take two bytes in UTF-8 but one in 1252, so the length that counts is that after
// conversion.
constexpr const char* kFixedGerman[] = {
    "Hallo zusammen!",
    "Test",
    "Neu hier",
    "Frohe Weihnachten",
    "Guten Rutsch",
    "An den Sysop",
    "Frage zur Konfiguration des Fossil-Treibers unter OS/2 Warp",
    "Wie bekomme ich die Umlaute äöü und ß in meinen Editor?",
    "Gebühren der Telekom",
    "Öffnungszeiten der Mailbox",
};

constexpr const char* kFirstNames[] = {
    "Klaus",  "Jürgen", "Petra",  "Sabine", "Thomas", "Uwe",   "Michael", "Andrea",
    "Stefan", "Jörg",   "Günter", "Monika", "Björn",  "Heike", "John",    "Mary",
    "Bob",    "Susan",  "Dave",   "Linda",  "Mike",   "Karen", "Peter",   "Frank",
};

constexpr const char* kLastNames[] = {
    "Müller",  "Schmidt", "Schneider", "Fischer", "Weiß",  "Wagner", "Becker",
    "Schäfer", "Koch",    "Hoffmann",  "Krüger",  "Smith", "Jones",  "Johnson",
    "Brown",   "Miller",  "Wilson",    "Taylor",  "Clark", "Walker",
};

constexpr const char* kGreetingsEnglish[] = {"Hi %,", "Hello %,", "Dear %,", "%:"};
constexpr const char* kGreetingsGerman[] = {"Hallo %,", "Moin %!", "Hi %,", "Lieber %,"};
constexpr const char* kLinesEnglish[] = {
    "I had the same problem last week.",
    "Did you check the IRQ settings?",
    "Try a lower baud rate first.",
    "That sounds like a driver conflict to me.",
    "The new version is on the file area now.",
    "Thanks a lot, that fixed it!",
    "Can anyone confirm this?",
    "I'd wait for the next release.",
};
constexpr const char* kLinesGerman[] = {
    "Das Problem hatte ich letzte Woche auch.",
    "Hast Du die IRQ-Einstellungen geprüft?",
    "Versuch es mal mit einer kleineren Baudrate.",
    "Klingt nach einem Treiberkonflikt.",
    "Die neue Version liegt jetzt im Filebereich.",
    "Vielen Dank, jetzt läuft es!",
    "Kann das jemand bestätigen?",
    "Ich würde auf das nächste Update warten.",
};

// Reply markers, each with a weight: the common ones often, the odd ones now and then.
struct Marker {
  const char* text;
  // A share of the sum, not a percentage by rule: WeightedMarker adds the weights up itself, so
  // one may change without the others. At present they add up to 100.
  unsigned weight;
};
constexpr Marker kMarkers[] = {
    {"Re: ", 40},    {"RE: ", 8},     {"re: ", 4},   {"AW: ", 14},   {"Aw: ", 3},
    {"Re: Re: ", 8}, {"AW: Re: ", 6}, {"Re:   ", 4}, {"AW:    ", 2}, {"Re:", 3},
    {"WG: ", 3},     {"Fwd: ", 3},    {"Re^2: ", 2},
};
constexpr const char* kLoneMarkers[] = {"Re:", "Re: ", "AW:", "RE:  ", "Re: Re:"};

// How a subject's title comes about.
enum class Form {
  kNewTopic,
  kReply,       // a weighted marker before an earlier topic
  kReplyFixed,  // a given marker before an earlier topic
  kDuplicate,   // the very title of an earlier subject
  kLoneMarker,
  kEmptyTitle,
};

// The defaults make a new topic that may hold messages, which is what the first subject of each
// conference stays.
struct Plan {
  Form form = Form::kNewTopic;
  const char* marker = nullptr;  // kReplyFixed
  bool empty = false;            // holds no message
};

// Forms that every conference of at least kGuaranteedFrom subjects shows once.
constexpr const char* kGuaranteedMarkers[] = {
    "Re: ", "RE: ", "re: ", "AW: ", "Re: Re: ", "AW: Re: ", "Re:    "};
// Seven markers and four further cases need 11 places after the first subject, hence at least 12
// subjects. A form added to the guaranteed ones raises this, or Plans would read past its list of
// places.
constexpr uint32_t kGuaranteedFrom = 12;

// Makes the parts of the demo data, without touching the base. The methods share random_, so the
// order of calls matters as well as their arguments.
class Generator {
 public:
  Generator(const DemoSizes& sizes) : sizes_(sizes), random_(sizes.seed) {}

  std::string Description(uint32_t index) {
    constexpr size_t n = std::size(kConferences);
    std::string text = kConferences[index % n].description;
    // Past the end of the list the topics come round again with a number: with 50 entries, index
    // 50 is "General Chat 2".
    if (index >= n) text += " " + std::to_string(index / n + 1);
    return platform::Utf8ToCp1252(text);
  }
  Language LanguageOf(uint32_t index) const {
    return kConferences[index % std::size(kConferences)].language;
  }

  // The forms of one conference's subjects, in id order.
  std::vector<Plan> Plans(uint32_t count) {
    std::vector<Plan> plans(count);
    // Starts at 1: the first subject stays a new topic, so replies and duplicates have something
    // to refer to.
    for (uint32_t i = 1; i < count; ++i) {
      Plan& p = plans[i];
      const uint64_t r = random_.Below(100);
      // Out of 100 subjects about 45 are new topics, 38 replies, 9 duplicates, 4 lone markers and
      // 4 without a title: a draw of 82 is a reply, 83 a duplicate.
      p.form = r < 45   ? Form::kNewTopic
               : r < 83 ? Form::kReply
               : r < 92 ? Form::kDuplicate
               : r < 96 ? Form::kLoneMarker
                        : Form::kEmptyTitle;
      p.empty = random_.Percent(4);
    }
    if (count >= kGuaranteedFrom) {
      // Each guaranteed form at a distinct place after the first subject.
      std::vector<uint32_t> places(count - 1);
      for (uint32_t i = 0; i < places.size(); ++i) places[i] = i + 1;
      // A Fisher-Yates shuffle written out, because std::shuffle may use the generator differently
      // from library to library. With at least 11 places, size() - 1 cannot wrap below zero.
      for (size_t i = places.size() - 1; i > 0; --i)
        std::swap(places[i], places[random_.Below(i + 1)]);
      // Taking the shuffled places one after another keeps a later form from overwriting an
      // earlier one. The marker plans replace the whole entry, so they are not marked empty; the
      // next three change only the form and the last only `empty`, leaving the rest as drawn.
      size_t next = 0;
      for (const char* m : kGuaranteedMarkers)
        plans[places[next++]] = {Form::kReplyFixed, m, false};
      plans[places[next++]].form = Form::kDuplicate;
      plans[places[next++]].form = Form::kLoneMarker;
      plans[places[next++]].form = Form::kEmptyTitle;
      plans[places[next++]].empty = true;
    }
    return plans;
  }

  std::string Topic(Language language) {
    if (random_.Percent(15))
      return language == Language::kGerman ? random_.Pick(kFixedGerman)
                                           : random_.Pick(kFixedEnglish);
    const bool german = language == Language::kGerman;
    std::string t = german ? random_.Pick(kTemplatesGerman) : random_.Pick(kTemplatesEnglish);
    const std::string thing = german ? random_.Pick(kThingsGerman) : random_.Pick(kThingsEnglish);
    t.replace(t.find('%'), 1, thing);
    // "% crashes on start" with "my modem" becomes "My modem crashes on start". Only a to z are
    // raised, so the first byte of an umlaut in UTF-8 is left alone.
    if (t[0] >= 'a' && t[0] <= 'z') t[0] = static_cast<char>(t[0] - 'a' + 'A');
    return t;
  }

  // Takes a draw below the sum and subtracts weights until it falls within one: 50 becomes 10
  // after "Re: " (40) and 2 after "RE: " (8), which is below 4, so "re: ". The draw is below the
  // sum, so the loop finds a marker.
  const char* WeightedMarker() {
    unsigned total = 0;
    for (const Marker& m : kMarkers) total += m.weight;
    uint64_t r = random_.Below(total);
    for (const Marker& m : kMarkers) {
      if (r < m.weight) return m.text;
      r -= m.weight;
    }
    return kMarkers[0].text;
  }

  // Titles (UTF-8, uncut) for the plans of one conference.
  std::vector<std::string> Titles(const std::vector<Plan>& plans, Language language) {
    std::vector<std::string> titles;
    std::vector<std::string> topics;  // new topics so far: what replies refer to
    for (const Plan& p : plans) {
      std::string title;
      switch (p.form) {
        case Form::kNewTopic:
          title = FreshTopic(language, topics);
          // Only new topics are remembered, so a reply or duplicate never builds on another reply.
          topics.push_back(title);
          break;
        case Form::kReply:
        case Form::kReplyFixed: {
          const char* marker = p.form == Form::kReply ? WeightedMarker() : p.marker;
          // Now and then a reply whose original is gone.
          std::string topic =
              topics.empty() || random_.Percent(10) ? Topic(language) : random_.Pick(topics);
          title = marker + topic;
          break;
        }
        case Form::kDuplicate:
          title = topics.empty() ? FreshTopic(language, topics) : random_.Pick(topics);
          break;
        case Form::kLoneMarker:
          title = random_.Pick(kLoneMarkers);
          break;
        case Form::kEmptyTitle:
          break;
      }
      titles.push_back(std::move(title));
    }
    return titles;
  }

  // Message counts per subject: exactly `total` in all, none for the empty ones, the rest
  // heavy-tailed so that a few threads are long.
  std::vector<uint32_t> Counts(const std::vector<Plan>& plans, uint64_t total) {
    std::vector<uint32_t> counts(plans.size(), 0);
    std::vector<uint64_t> cumulative;
    std::vector<uint32_t> owner;
    uint64_t sum = 0;
    // First pass: one message for each subject not marked empty, while the total lasts, and a
    // random weight for each. With 30 subjects, 2 of them empty, and a total of 240, 28 are given
    // here and 212 are left to spread.
    for (uint32_t i = 0; i < plans.size(); ++i) {
      if (plans[i].empty) continue;
      if (total > 0) {
        ++counts[i];
        --total;
      }
      // The weight runs from 1 to 48 (16 * 3), with powers of two spreading it out so that a few
      // subjects draw far more than others.
      sum += (uint64_t{1} << random_.Below(5)) * (1 + random_.Below(3));
      cumulative.push_back(sum);
      owner.push_back(i);
    }
    // Only a list without subjects gets here from Plans, which never marks the first one empty;
    // the draw below needs a sum above 0.
    if (cumulative.empty()) return counts;
    for (; total > 0; --total) {
      const uint64_t r = random_.Below(sum);
      // Finds the first running sum above r: with sums 3, 19, 21, a draw of 2 gives the first
      // subject and 3 the second. As r is below the last sum, `at` is never the end.
      const auto at = std::upper_bound(cumulative.begin(), cumulative.end(), r);
      ++counts[owner[static_cast<size_t>(at - cumulative.begin())]];
    }
    return counts;
  }

  // Start minutes of the threads, ascending, evenly spread over the range.
  std::vector<uint32_t> Starts(size_t count) {
    std::vector<uint32_t> starts(count);
    for (uint32_t& s : starts) s = static_cast<uint32_t>(first_minute() + random_.Below(span()));
    // A start goes to the subject of the same index, so sorting makes later subjects of a
    // conference start no earlier than those before them.
    std::sort(starts.begin(), starts.end());
    return starts;
  }

  // The time of the next message of a thread whose last message came at `last`.
  uint32_t After(uint32_t thread_start, uint32_t last) {
    const uint64_t r = random_.Below(100);
    // In minutes: 0, 1 to 120, 120 to 4439 (about three days), or 4320 to 90719 (three to 63
    // days).
    uint64_t gap = r < 5    ? 0                                     // the same minute
                   : r < 35 ? 1 + random_.Below(120)                // minutes
                   : r < 80 ? 120 + random_.Below(3 * 1440)         // hours to days
                            : 3 * 1440 + random_.Below(60 * 1440);  // weeks
    // Added in 64 bits, so a time past the range cannot wrap. Such a message gets a new time
    // between the thread's start and the end, which may lie before `last`; the sorting in
    // MakeDemoBase puts it in its place.
    uint64_t t = uint64_t{last} + gap;
    if (t > last_minute()) t = thread_start + random_.Below(last_minute() - thread_start + 1);
    return static_cast<uint32_t>(t);
  }

  std::vector<std::string> Authors() {
    std::vector<std::string> authors(8 + random_.Below(25));
    for (std::string& a : authors) {
      a = random_.Percent(3)
              ? std::string("Sysop")
              : std::string(random_.Pick(kFirstNames)) + " " + random_.Pick(kLastNames);
      a = platform::Utf8ToCp1252(a);
    }
    return authors;
  }

  const std::string& PickAuthor(const std::vector<std::string>& authors) {
    return random_.Pick(authors);
  }

  // TO and FROM arrive in 1252 while the lists are UTF-8, so the names are converted back and the
  // finished text is turned into 1252 once, at the end. Converting earlier would mix two encodings
  // in one string.
  std::string Body(Language language, const std::string& to, const std::string& from) {
    const bool german = language == Language::kGerman;
    std::string body = german ? random_.Pick(kGreetingsGerman) : random_.Pick(kGreetingsEnglish);
    body.replace(body.find('%'), 1, platform::Cp1252ToUtf8(to));
    body += "\r\n\r\n";
    const uint64_t lines = 1 + random_.Below(3);
    for (uint64_t i = 0; i < lines; ++i) {
      body += german ? random_.Pick(kLinesGerman) : random_.Pick(kLinesEnglish);
      body += "\r\n";
    }
    body += german ? "\r\nGruß, " : "\r\nRegards, ";
    body += platform::Cp1252ToUtf8(from);
    body += "\r\n";
    return platform::Utf8ToCp1252(body);
  }

  bool Chance(unsigned percent) { return random_.Percent(percent); }

 private:
  uint64_t first_minute() const { return uint64_t{sizes_.first_day} * 1440; }
  // 23:59 of the last day, which thus belongs to the range: a single day has a span of 1440.
  uint64_t last_minute() const { return uint64_t{sizes_.last_day} * 1440 + 1439; }
  uint64_t span() const { return last_minute() - first_minute() + 1; }

  // A new topic not yet used in the conference; after a few tries, a numbered variant.
  std::string FreshTopic(Language language, const std::vector<std::string>& used) {
    // Eight tries may all meet used titles in a large conference. The last one then gets a number,
    // from 2 on, so "Test" may become "Test (2)"; as `used` is finite, some number is free.
    std::string t;
    for (int attempt = 0; attempt < 8; ++attempt) {
      t = Topic(language);
      if (std::find(used.begin(), used.end(), t) == used.end()) return t;
    }
    for (int n = 2;; ++n) {
      const std::string v = t + " (" + std::to_string(n) + ")";
      if (std::find(used.begin(), used.end(), v) == used.end()) return v;
    }
  }

  DemoSizes sizes_;
  Random random_;
};

struct PendingMessage {
  uint32_t sent;
  uint32_t subject;  // index in the conference
  uint32_t sequence;
  // No two messages of a conference agree in both subject and sequence, so the order is complete
  // and std::sort, which is not stable, has just one possible result.
  bool operator<(const PendingMessage& o) const {
    if (sent != o.sent) return sent < o.sent;
    if (subject != o.subject) return subject < o.subject;
    return sequence < o.sequence;
  }
};

}  // namespace

DemoResult MakeDemoBase(Store& store, const DemoSizes& sizes, bool progress) {
  DemoResult result;
  BulkWriter writer(store);
  auto fail = [&](std::string why) {
    DemoResult r;
    r.error = std::move(why);
    return r;
  };
  if (!writer.ok()) return fail(store.LastError());
  {
    std::optional<std::vector<ConferenceRow>> any = store.Conferences(1);
    if (!any) return fail(store.LastError());
    if (!any->empty())
      return fail("the base already holds conferences; demo data goes into an empty base only");
  }

  Generator gen(sizes);
  for (uint32_t c = 0; c < sizes.conferences; ++c) {
    const Language language = gen.LanguageOf(c);
    const std::optional<uint32_t> conference = writer.AddConference(gen.Description(c));
    if (!conference) return fail(writer.LastError());
    ++result.conferences;

    // Entry i of plans, titles, counts, starts and subject_ids belongs to the same subject.
    const std::vector<Plan> plans = gen.Plans(sizes.subjects);
    const std::vector<std::string> titles = gen.Titles(plans, language);
    const std::vector<uint32_t> counts =
        gen.Counts(plans, uint64_t{sizes.subjects} * sizes.messages);
    const std::vector<uint32_t> starts = gen.Starts(plans.size());
    const std::vector<std::string> authors = gen.Authors();

    std::vector<uint32_t> subject_ids(plans.size());
    for (size_t i = 0; i < plans.size(); ++i) {
      const std::optional<uint32_t> subject =
          writer.AddSubject(*conference, platform::Utf8ToCp1252(titles[i]));
      if (!subject) return fail(writer.LastError());
      subject_ids[i] = *subject;
      ++result.subjects;
    }

    // All messages of the conference are gathered first, because writing thread by thread would
    // not follow the time of sending across threads.
    std::vector<PendingMessage> pending;
    for (uint32_t i = 0; i < plans.size(); ++i) {
      uint32_t t = starts[i];
      for (uint32_t k = 0; k < counts[i]; ++k) {
        if (k > 0) t = gen.After(starts[i], t);
        pending.push_back({t, i, k});
      }
    }
    std::sort(pending.begin(), pending.end());

    // The last author of each thread, whom a reply may address.
    std::vector<const std::string*> last_author(plans.size(), nullptr);
    static const std::string kAll = "All";
    for (const PendingMessage& m : pending) {
      const std::string& author = gen.PickAuthor(authors);
      // The first message of a thread goes to "All", without a draw; later ones address the last
      // author 40 times in 100. Both choices are lasting strings, so `to` refers to one without
      // copying.
      const std::string& to =
          last_author[m.subject] && gen.Chance(40) ? *last_author[m.subject] : kAll;
      const std::string body = gen.Body(language, to, author);
      if (!writer.AddMessage(subject_ids[m.subject], m.sent, author, to, body))
        return fail(writer.LastError());
      // Points into `authors`, which stays unchanged until the conference is done.
      last_author[m.subject] = &author;
      ++result.messages;
    }
    if (progress)
      std::fprintf(stderr, "\rgrail demo: conference %u of %u", c + 1, sizes.conferences);
  }
  if (progress && sizes.conferences > 0) std::fprintf(stderr, "\r\033[K");
  // The only commit: each failure above returns without it.
  if (!writer.Commit()) return fail(store.LastError());
  result.ok = true;
  return result;
}

int RunDemoCommand(const QStringList& args) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Fills an empty message base with demo conferences, subjects and messages. The same seed "
      "and sizes always give the same base.");
  parser.addHelpOption();
  const QCommandLineOption db_option = DbOption();
  const QCommandLineOption seed_option("seed", "Seed of the generator (required).", "N");
  const QCommandLineOption conferences_option("conferences", "Number of conferences (10).", "C");
  const QCommandLineOption subjects_option("subjects", "Subjects per conference (30).", "S");
  const QCommandLineOption messages_option(
      "messages", "Messages per subject on average; each conference holds exactly S x M (8).", "M");
  const QCommandLineOption from_option("from", "First day of the messages (1993-01-01).",
                                       "YYYY-MM-DD");
  const QCommandLineOption to_option("to", "Last day of the messages (1997-12-31).", "YYYY-MM-DD");
  parser.addOptions({db_option, seed_option, conferences_option, subjects_option, messages_option,
                     from_option, to_option});
  auto usage = [](const std::string& text) {
    std::fprintf(stderr, "grail demo: %s\n", text.c_str());
    return 2;
  };
  if (std::optional<int> status = ParseWithHelp(parser, "demo", args)) return *status;
  if (!parser.positionalArguments().isEmpty())
    return usage("unexpected argument '" + Local(parser.positionalArguments().first()) + "'");
  if (!parser.isSet(seed_option)) return usage("--seed N is required");

  DemoSizes sizes;
  bool ok = false;
  sizes.seed = parser.value(seed_option).toULongLong(&ok);
  if (!ok) return usage("--seed takes a whole number from 0 to 18446744073709551615");
  // An option not given leaves the default in sizes. UINT32_MAX itself is refused, so the largest
  // count is 4294967294.
  auto count = [&](const QCommandLineOption& option, uint32_t* value) {
    if (!parser.isSet(option)) return true;
    bool fine = false;
    const qulonglong v = parser.value(option).toULongLong(&fine);
    if (!fine || v >= UINT32_MAX) return false;
    *value = static_cast<uint32_t>(v);
    return true;
  };
  if (!count(conferences_option, &sizes.conferences))
    return usage("--conferences takes a whole number");
  if (!count(subjects_option, &sizes.subjects)) return usage("--subjects takes a whole number");
  if (!count(messages_option, &sizes.messages)) return usage("--messages takes a whole number");
  // The subjects are tested first: once they are below 2^32, multiplying them by a 32-bit number
  // cannot overflow 64 bits. 10 conferences of 30 subjects with 8 messages make 300 and 2400.
  const uint64_t subjects = uint64_t{sizes.conferences} * sizes.subjects;
  if (subjects >= UINT32_MAX || subjects * sizes.messages >= UINT32_MAX)
    return usage("that many subjects or messages do not fit in 32-bit ids");

  auto day = [&](const QCommandLineOption& option, const char* fallback, uint32_t* value) {
    const QString text = parser.isSet(option) ? parser.value(option) : QString(fallback);
    // UINT32_MAX / 1440 is 2982616, so the last day accepted is number 2982615, whose last minute,
    // 2982615 * 1440 + 1439 = 4294967039, still fits; that of the next day would not.
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Minutes of the last day must still fit in 32 bits.
    if (!date.isValid() || date.year() < 1 ||
        date.toJulianDay() - kDayZero > int64_t{UINT32_MAX / 1440} - 1)
      return false;
    *value = static_cast<uint32_t>(date.toJulianDay() - kDayZero);
    return true;
  };
  if (!day(from_option, "1993-01-01", &sizes.first_day))
    return usage("--from takes a date YYYY-MM-DD from 0001-01-01 on");
  if (!day(to_option, "1997-12-31", &sizes.last_day))
    return usage("--to takes a date YYYY-MM-DD from 0001-01-01 to 8167-02-14");
  if (sizes.first_day > sizes.last_day) return usage("--from lies after --to");

  const std::filesystem::path db = DbPath(parser);
  std::string error;
  // Store::Open, not OpenExisting: a missing base is made here. It comes after the option checks,
  // so a bad command line makes none.
  std::unique_ptr<Store> store = Store::Open(db, &error);
  if (!store) {
    std::fprintf(stderr, "grail demo: %s\n", error.c_str());
    return 1;
  }
  const DemoResult r = MakeDemoBase(*store, sizes, ::isatty(STDERR_FILENO) == 1);
  if (!r.ok) {
    std::fprintf(stderr, "grail demo: %s: %s\n", db.c_str(), r.error.c_str());
    return 1;
  }
  std::printf("%s: %llu conferences, %llu subjects, %llu messages\n", db.c_str(),
              static_cast<unsigned long long>(r.conferences),
              static_cast<unsigned long long>(r.subjects),
              static_cast<unsigned long long>(r.messages));
  return 0;
}

}  // namespace grail
