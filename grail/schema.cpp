#include "grail/schema.h"

namespace grail::schema {

// Ids are AUTOINCREMENT: an id is never given twice, so a client that read id N and later
// deletes or moves N never hits a record made in between. 0 and 0xFFFFFFFF are never ids
// (clients use them as "none"); the CHECKs keep ids and minutes to 32 bits.
//
// Every text column is a BLOB of raw code page 1252 bytes, without a terminating zero (see
// store.h). "sent" counts minutes from 00:00 of day 0 (sent / 1440 + 1721425 is the Julian day
// number).
const Step kSteps[] = {
    {1, R"sql(
CREATE TABLE conference (
  id          INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
  description BLOB    NOT NULL);                -- at most 60 bytes
CREATE TABLE subject (
  id            INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
  conference_id INTEGER NOT NULL REFERENCES conference(id),
  title         BLOB    NOT NULL);              -- at most 40 bytes
CREATE INDEX subject_by_conference ON subject(conference_id, id);
CREATE INDEX subject_by_title ON subject(conference_id, title);
CREATE TABLE message (
  id         INTEGER PRIMARY KEY AUTOINCREMENT CHECK (id BETWEEN 1 AND 4294967294),
  subject_id INTEGER NOT NULL REFERENCES subject(id),
  sent       INTEGER NOT NULL CHECK (sent BETWEEN 0 AND 4294967295),
  author     BLOB    NOT NULL,
  recipient  BLOB    NOT NULL,
  body       BLOB    NOT NULL,
  flags      INTEGER NOT NULL DEFAULT 0 CHECK (flags BETWEEN 0 AND 4294967295));
CREATE INDEX message_by_subject ON message(subject_id, id, sent);  -- covers the lists
CREATE INDEX message_by_sent ON message(subject_id, sent);         -- oldest, newest
CREATE TABLE settings (
  name  TEXT PRIMARY KEY,                       -- ASCII key, e.g. 'screendir'
  value BLOB NOT NULL);
)sql"},
};

const int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

static_assert(sizeof kSteps / sizeof kSteps[0] == kVersion, "one step per version");

}  // namespace grail::schema
