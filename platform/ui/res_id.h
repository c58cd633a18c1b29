#pragma once
// Resource identifiers: a number or a name, as the old resource API addressed them.
//
// Names compare without regard to case (they are kept in capitals). A name "#123" is the
// number 123, so "#101" and 101 find the same icon.

#include <QHash>
#include <QString>

namespace platform::ui {

class ResId {
 public:
  ResId() = default;
  ResId(int number) : number_(number), is_number_(true) {}  // NOLINT: implicit like the old API
  ResId(const char* name) : ResId(QString::fromUtf8(name)) {}
  ResId(const QString& name);

  bool IsNumber() const { return is_number_; }
  int Number() const { return number_; }
  // The name in capitals; empty for numbers.
  const QString& Name() const { return name_; }
  bool IsNull() const { return !is_number_ && name_.isEmpty(); }

  // "101" for numbers, the name otherwise; for messages.
  QString ToString() const;

  friend bool operator==(const ResId& a, const ResId& b) {
    return a.is_number_ == b.is_number_ &&
           (a.is_number_ ? a.number_ == b.number_ : a.name_ == b.name_);
  }

 private:
  int number_ = 0;
  bool is_number_ = false;
  QString name_;
};

inline size_t qHash(const ResId& id, size_t seed = 0) {
  return id.IsNumber() ? ::qHash(id.Number(), seed) : ::qHash(id.Name(), seed);
}

}  // namespace platform::ui
