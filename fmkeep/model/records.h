#pragma once
// The in-memory copy of Grail's conferences, subjects and messages, the per-conference
// settings and the response markers, with their sorted owning lists.
//
// Texts are code page 1252 bytes in fixed NUL-terminated fields; a longer text is cut at the
// field's width. Conferences own their subjects, subjects their messages; the back references
// are plain pointers. Subjects and messages are fetched on demand through a TLoader.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/grail/records.h"

namespace fmkeep {

// "None" for ids, SameTitleId and CurrentId.
inline constexpr std::uint32_t kNoId = 0xFFFFFFFF;

// Grail's fields: 60 and 40 characters and the NUL.
inline constexpr std::size_t kDescriptionSize = grail_format::kDescriptionField;
inline constexpr std::size_t kTitleSize = grail_format::kTitleField;

// Copies TEXT into FIELD up to its first NUL, cut at SIZE - 1 bytes; the rest is zeroed.
void SetField(char* field, std::size_t size, std::string_view text);
// The text of FIELD up to its first NUL (at most SIZE - 1 bytes).
std::string_view FieldText(const char* field, std::size_t size);

struct TConference;
struct TSubject;

// Sorted list of owned records, ascending by an unsigned key. A new element goes in front of
// the first element whose key is not less than its own, so of equal keys the last added
// stands first.
template <class T, std::uint32_t (*KeyOf)(const T&)>
class TSortedList {
 public:
  using TItems = std::vector<std::unique_ptr<T>>;

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;
    iterator() = default;
    explicit iterator(typename TItems::const_iterator it) : it_(it) {}
    T& operator*() const { return **it_; }
    T* operator->() const { return it_->get(); }
    iterator& operator++() {
      ++it_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++it_;
      return old;
    }
    bool operator==(const iterator& other) const { return it_ == other.it_; }

   private:
    typename TItems::const_iterator it_;
  };

  TSortedList() = default;
  TSortedList(const TSortedList&) = delete;
  TSortedList& operator=(const TSortedList&) = delete;

  // False (and ITEM destroyed) when ITEM is null or there is no memory for the slot.
  bool Add(std::unique_ptr<T> item) {
    if (!item) return false;
    const std::uint32_t key = KeyOf(*item);
    auto at = std::partition_point(items_.begin(), items_.end(),
                                   [key](const std::unique_ptr<T>& e) { return KeyOf(*e) < key; });
    try {
      items_.insert(at, std::move(item));
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Room for COUNT elements in all, so that as many Adds take no more; false when there is
  // no memory for it (the list is as it was).
  [[nodiscard]] bool Reserve(std::size_t count) {
    try {
      items_.reserve(count);
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
    return true;
  }

  template <class Test>
  T* FirstThat(Test&& test) const {
    for (const auto& item : items_)
      if (test(*item)) return item.get();
    return nullptr;
  }

  template <class Action>
  void ForEach(Action&& action) const {
    for (const auto& item : items_) action(*item);
  }

  // The first element whose key equals KEY; null when none.
  T* Find(std::uint32_t key) const {
    return FirstThat([key](const T& item) { return KeyOf(item) == key; });
  }

  iterator begin() const { return iterator(items_.begin()); }
  iterator end() const { return iterator(items_.end()); }

  std::uint32_t Count() const { return static_cast<std::uint32_t>(items_.size()); }
  [[nodiscard]] bool Empty() const { return items_.empty(); }
  T& At(std::uint32_t index) const { return *items_[index]; }

  // Removes every element and destroys it (with what it owns).
  void Flush() { items_.clear(); }

  // Removes the first element whose key equals KEY and hands it over; null when none.
  std::unique_ptr<T> Detach(std::uint32_t key) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (KeyOf(**it) == key) {
        std::unique_ptr<T> item = std::move(*it);
        items_.erase(it);
        return item;
      }
    }
    return nullptr;
  }

 protected:
  TItems items_;
};

// What the on-demand operations call when a list is not loaded yet; the model implements it.
class TLoader {
 public:
  virtual ~TLoader() = default;
  virtual void LoadSubjects(TConference& conference, bool warn) = 0;
  virtual void LoadMessages(TSubject& subject, bool warn) = 0;
  // The limit warning of an on-demand fetch: on unless the run is unattended.
  [[nodiscard]] virtual bool WarnOnDemand() const = 0;
};

struct TMessage {
  TMessage(TSubject& subject, std::uint32_t id, std::uint32_t sent);

  TSubject* Subject;
  std::uint32_t Id;
  std::uint32_t SubjectId;
  std::uint32_t ConferenceId;
  std::uint32_t Sent;  // minutes since 00:00 of 31 December of year 0
  std::uint32_t SameTitleId;

  // A base holds messages by the million: they are kept in slabs of their own, each in a
  // slot of its own size without the general allocator's header and rounding. Throws
  // std::bad_alloc like the plain new. Subjects likewise.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, std::size_t size) noexcept;
};

inline std::uint32_t MessageKey(const TMessage& m) {
  return m.Sent;
}
using TMessageList = TSortedList<TMessage, &MessageKey>;

struct TSubject {
  TSubject(TConference& conference, std::uint32_t id, std::string_view title,
           std::uint32_t same_title_id);

  std::string_view TitleText() const { return FieldText(Title, kTitleSize); }

  // On demand: fetch the messages first when they are not loaded.
  TMessageList& GetMessages();
  std::uint32_t MessageCount();
  // Messages read successfully and there are none. A subject whose fetch failed is not empty.
  [[nodiscard]] bool IsEmpty();

  TConference* Conference;
  std::uint32_t Id;
  std::uint32_t ConferenceId;
  char Title[kTitleSize];
  std::uint16_t MessagesLoaded = 0;  // beside the title, where the record has room for it
  // Grail's last message list came back full (kMaxMessages): the subject may hold more than
  // was listed.
  bool MessagesCut = false;
  std::uint32_t SameTitleId;
  std::uint32_t ReplyIndex = 0;  // its place in Grail's subject reply, from 0
  TMessageList Messages;

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, std::size_t size) noexcept;
};

inline std::uint32_t SubjectKey(const TSubject& s) {
  return s.Id;
}
using TSubjectList = TSortedList<TSubject, &SubjectKey>;

struct TConference {
  // LOADER serves the on-demand operations; without one they answer from the lists as they are.
  TConference(std::uint32_t id, std::string_view description, TLoader* loader = nullptr);

  std::string_view DescriptionText() const { return FieldText(Description, kDescriptionSize); }

  // On demand: fetch the subjects first when they are not loaded.
  TSubjectList& GetSubjects();
  std::uint32_t SubjectCount();
  std::uint32_t MessageTotal();  // fetches every subject's messages that are not loaded
  TSubject* FindSubject(std::uint32_t id);
  [[nodiscard]] bool HasEmptySubject();  // stops at the first empty subject
  [[nodiscard]] bool HasSameTitleSubject();
  [[nodiscard]] bool AllMessagesLoaded();  // fetches subjects, never messages

  TLoader* Loader;
  std::uint32_t Id;
  char Description[kDescriptionSize];
  TSubjectList Subjects;
  std::uint16_t SubjectsLoaded = 0;
  // Grail's last subject list came back full (kMaxSubjects): there may be more subjects.
  bool SubjectsCut = false;
};

inline std::uint32_t ConferenceKey(const TConference& c) {
  return c.Id;
}
using TConferenceList = TSortedList<TConference, &ConferenceKey>;

// The user's settings of one conference, stored in FMKEEP.CFG.
struct TConfSetting {
  TConfSetting() = default;
  TConfSetting(const TConference& conference, std::uint16_t pack, std::uint16_t max_age_days,
               std::uint16_t selected);

  std::string_view DescriptionText() const { return FieldText(Description, kDescriptionSize); }
  void SetDescription(std::string_view text) { SetField(Description, kDescriptionSize, text); }

  std::uint32_t ConferenceId = 0;
  char Description[kDescriptionSize] = {};
  std::uint16_t Pack = 0;
  std::uint16_t MaxAgeDays = 0;
  std::uint16_t Selected = 0;
};

inline std::uint32_t SettingKey(const TConfSetting& s) {
  return s.ConferenceId;
}
class TSettingList : public TSortedList<TConfSetting, &SettingKey> {
 public:
  // Removes and destroys the first setting with that ConferenceId; false when none.
  bool Remove(std::uint32_t conference_id) { return Detach(conference_id) != nullptr; }
  // Removes and destroys every setting TEST picks; the number removed.
  std::uint32_t RemoveIf(const std::function<bool(const TConfSetting&)>& test);
};

// One response marker, held by value. Equal when the Numbers are equal.
struct TResponse {
  TResponse() = default;
  TResponse(std::uint16_t number, std::string_view text);

  std::string_view TextView() const { return FieldText(Text, kTitleSize); }
  bool operator==(const TResponse& other) const { return Number == other.Number; }

  std::uint16_t Number = 0;
  char Text[kTitleSize] = {};
};

// Markers, newest first: Add puts an entry in front of all others.
class TResponseList {
 public:
  using const_iterator = std::vector<TResponse>::const_iterator;

  bool Add(const TResponse& response);
  // Removes the first entry with the same Number; false when none.
  bool Remove(const TResponse& response);

  template <class Test>
  const TResponse* FirstThat(Test&& test) const {
    for (const TResponse& r : items_)
      if (test(r)) return &r;
    return nullptr;
  }
  template <class Action>
  void ForEach(Action&& action) const {
    for (const TResponse& r : items_) action(r);
  }

  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(items_.size()); }
  [[nodiscard]] bool Empty() const { return items_.empty(); }
  const TResponse& At(std::uint32_t index) const { return items_[index]; }
  void Flush() { items_.clear(); }

 private:
  std::vector<TResponse> items_;
};

}  // namespace fmkeep
