/*
 * Implements the records behind the conference tree: fixed-width text fields, memory for messages
 * and subjects, fetching on demand, and the removal operations of the setting and response lists.
 * Messages and subjects take their memory from one slot pool per type, shared by all threads under
 * a lock. The getters call the loader while a list is not marked as loaded, and the counting and
 * searching methods go through them, so a plain question about a conference can start a fetch.
 */
#include "fmkeep/model/records.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace fmkeep {

// Zeroing first and copying at most SIZE - 1 bytes keeps the field terminated: with SIZE 8,
// "abcdefghij" becomes "abcdefg" and a NUL. TEXT must not point into FIELD, which is wiped before
// the copy.
void SetField(char* field, std::size_t size, std::string_view text) {
  std::memset(field, 0, size);
  if (size == 0) return;
  const std::size_t end = text.find('\0');
  const std::size_t n = std::min(end == std::string_view::npos ? text.size() : end, size - 1);
  std::memcpy(field, text.data(), n);
}

// The last byte is not searched, so a field of 8 bytes without a NUL gives 7 characters. The view
// points into FIELD and is good only as long as the field is unchanged.
std::string_view FieldText(const char* field, std::size_t size) {
  if (size == 0) return {};
  const void* nul = std::memchr(field, '\0', size - 1);
  const std::size_t n = nul ? static_cast<const char*>(nul) - field : size - 1;
  return std::string_view(field, n);
}

namespace {

// Slots of one size carved from blocks that are never given back; a freed slot is taken
// again first.
class TSlotPool {
 public:
  static constexpr std::size_t kSlotsPerBlock = 2048;

  // A free slot stores the pointer to the next free one in its own first bytes, so it needs room
  // for a pointer.
  explicit TSlotPool(std::size_t size) : size_(std::max(size, sizeof(void*))) {}

  // Looks in three places in turn: the freed slots, the rest of the current block, then a new
  // block. The last slot given back is the first one reused.
  void* Take() {
    std::lock_guard lock(mutex_);
    if (free_) {
      void* p = free_;
      free_ = *static_cast<void**>(p);
      return p;
    }
    if (left_ == 0) {
      next_ = static_cast<char*>(std::malloc(size_ * kSlotsPerBlock));
      // left_ is still 0 here, so a later call simply tries for a block again.
      if (!next_) throw std::bad_alloc();
      left_ = kSlotsPerBlock;
    }
    void* p = next_;
    // Slots lie side by side without padding. That keeps them aligned because sizeof(T) is a
    // multiple of T's alignment and malloc aligns the block.
    next_ += size_;
    --left_;
    return p;
  }

  // Overwrites the start of the slot with the link, so the record must be destroyed by then. A
  // slot may be given back only once, or two records would later share it.
  void Give(void* p) {
    std::lock_guard lock(mutex_);
    *static_cast<void**>(p) = free_;
    free_ = p;
  }

 private:
  const std::size_t size_;
  std::mutex mutex_;
  void* free_ = nullptr;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

// Under AddressSanitizer each record is its own allocation, so that one used after it was
// deleted is still caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FMKEEP_RECORDS_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(FMKEEP_RECORDS_UNDER_ASAN)
constexpr bool kSlots = false;
#else
constexpr bool kSlots = true;
#endif

// One pool per record type, made at the first call; the language runs that initialisation once
// even when threads race for it.
template <class T>
TSlotPool& SlotsOf() {
  static TSlotPool* pool = new TSlotPool(sizeof(T));  // outlives every record
  return *pool;
}

// A size other than sizeof(T), as for a derived type, does not fit the slots and goes to the
// general allocator. GiveSlot has to make the same choice, or memory would return to the wrong
// owner.
template <class T>
void* TakeSlot(std::size_t size) {
  if (!kSlots || size != sizeof(T)) return ::operator new(size);
  return SlotsOf<T>().Take();
}

// The nothrow form of new must report failure as null; the new expression then skips the
// constructor and yields null itself.
template <class T>
void* TakeSlotOrNull(std::size_t size) noexcept {
  try {
    return TakeSlot<T>(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

template <class T>
void GiveSlot(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!kSlots || size != sizeof(T)) return ::operator delete(p);
  SlotsOf<T>().Give(p);
}

}  // namespace

void* TMessage::operator new(std::size_t size) {
  return TakeSlot<TMessage>(size);
}
void* TMessage::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return TakeSlotOrNull<TMessage>(size);
}
void TMessage::operator delete(void* p, std::size_t size) noexcept {
  GiveSlot<TMessage>(p, size);
}
void* TSubject::operator new(std::size_t size) {
  return TakeSlot<TSubject>(size);
}
void* TSubject::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return TakeSlotOrNull<TSubject>(size);
}
void TSubject::operator delete(void* p, std::size_t size) noexcept {
  GiveSlot<TSubject>(p, size);
}

// The ids are copied from the subject as they are now and do not follow later changes. The message
// is not entered in the subject's list; that takes a separate Add.
TMessage::TMessage(TSubject& subject, std::uint32_t id, std::uint32_t sent)
    : Subject(&subject),
      Id(id),
      SubjectId(subject.Id),
      ConferenceId(subject.ConferenceId),
      Sent(sent),
      SameTitleId(subject.SameTitleId) {}

TSubject::TSubject(TConference& conference, std::uint32_t id, std::string_view title,
                   std::uint32_t same_title_id)
    : Conference(&conference), Id(id), ConferenceId(conference.Id), SameTitleId(same_title_id) {
  SetField(Title, kTitleSize, title);
}

// While MessagesLoaded stays 0, each call asks the loader again. Without a conference or a loader
// the list is returned as it is.
TMessageList& TSubject::GetMessages() {
  TLoader* loader = Conference ? Conference->Loader : nullptr;
  if (!MessagesLoaded && loader) loader->LoadMessages(*this, loader->WarnOnDemand());
  return Messages;
}

std::uint32_t TSubject::MessageCount() {
  return GetMessages().Count();
}

// The count comes first because it may trigger the fetch that sets MessagesLoaded. With the flag
// tested first, a subject not yet fetched would never be fetched here.
bool TSubject::IsEmpty() {
  return MessageCount() == 0 && MessagesLoaded;
}

TConference::TConference(std::uint32_t id, std::string_view description, TLoader* loader)
    : Loader(loader), Id(id) {
  SetField(Description, kDescriptionSize, description);
}

TSubjectList& TConference::GetSubjects() {
  if (!SubjectsLoaded && Loader) Loader->LoadSubjects(*this, Loader->WarnOnDemand());
  return Subjects;
}

std::uint32_t TConference::SubjectCount() {
  return GetSubjects().Count();
}

std::uint32_t TConference::MessageTotal() {
  std::uint32_t total = 0;
  for (TSubject& subject : GetSubjects()) total += subject.MessageCount();
  return total;
}

TSubject* TConference::FindSubject(std::uint32_t id) {
  return GetSubjects().Find(id);
}

bool TConference::HasEmptySubject() {
  return GetSubjects().FirstThat([](TSubject& s) { return s.IsEmpty(); }) != nullptr;
}

bool TConference::HasSameTitleSubject() {
  return GetSubjects().FirstThat([](const TSubject& s) { return s.SameTitleId != kNoId; }) !=
         nullptr;
}

// Reads the flag directly, since asking for a count would load the very messages in question. An
// empty subject list gives true.
bool TConference::AllMessagesLoaded() {
  return GetSubjects().FirstThat([](const TSubject& s) { return !s.MessagesLoaded; }) == nullptr;
}

TConfSetting::TConfSetting(const TConference& conference, std::uint16_t pack,
                           std::uint16_t max_age_days, std::uint16_t selected)
    : ConferenceId(conference.Id), Pack(pack), MaxAgeDays(max_age_days), Selected(selected) {
  // Both fields have the same width, so the whole field is copied, with its NUL and zeros.
  std::memcpy(Description, conference.Description, kDescriptionSize);
}

// The number removed is the difference in size: 10 before and 7 after give 3. The remaining
// settings keep their order.
std::uint32_t TSettingList::RemoveIf(const std::function<bool(const TConfSetting&)>& test) {
  const std::size_t before = items_.size();
  std::erase_if(items_, [&test](const std::unique_ptr<TConfSetting>& s) { return test(*s); });
  return static_cast<std::uint32_t>(before - items_.size());
}

TResponse::TResponse(std::uint16_t number, std::string_view text) : Number(number) {
  SetField(Text, kTitleSize, text);
}

// Does not look for an entry with the same Number, so duplicates can stand in the list; Remove
// then takes the newest of them.
bool TResponseList::Add(const TResponse& response) {
  try {
    items_.insert(items_.begin(), response);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool TResponseList::Remove(const TResponse& response) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (*it == response) {
      // Erasing invalidates the iterator, so the loop must end here.
      items_.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace fmkeep
