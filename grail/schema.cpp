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
    // The journal: what every change a client made replaced, so that its run can be undone.
    // A run is one conversation's changes (or one undo's); times are Unix seconds.
    // journal.kind: 1 subject renamed, 2 message moved, 3 message deleted, 4 subject deleted,
    // 5 message restored, 6 subject restored (5 and 6 are what an undo does). `target` is the
    // subject (1, 4, 6) or the message (2, 3, 5); a deleted row is kept whole.
    {2, R"sql(
CREATE TABLE run (
  id               INTEGER PRIMARY KEY AUTOINCREMENT,
  peer             TEXT    NOT NULL,            -- who: the conversation's peer, or the undo
  started          INTEGER NOT NULL,
  ended            INTEGER,                     -- NULL while the conversation lasts
  last_change      INTEGER NOT NULL,
  undoes           INTEGER,                     -- for an undo: the run it reverted
  renames          INTEGER NOT NULL DEFAULT 0,
  moves            INTEGER NOT NULL DEFAULT 0,
  message_deletes  INTEGER NOT NULL DEFAULT 0,
  subject_deletes  INTEGER NOT NULL DEFAULT 0,
  message_restores INTEGER NOT NULL DEFAULT 0,
  subject_restores INTEGER NOT NULL DEFAULT 0);
CREATE INDEX run_by_age ON run(last_change);
CREATE TABLE journal (
  seq            INTEGER PRIMARY KEY AUTOINCREMENT,
  run_id         INTEGER NOT NULL REFERENCES run(id) ON DELETE CASCADE,
  kind           INTEGER NOT NULL CHECK (kind BETWEEN 1 AND 6),
  target         INTEGER NOT NULL,
  subject_before INTEGER,   -- 2: where the message was; 3, 5: the message's subject
  subject_after  INTEGER,   -- 2: where it went
  conference_id  INTEGER,   -- 4, 6
  title_before   BLOB,      -- 1: the title replaced; 4, 6: the subject's title
  title_after    BLOB,      -- 1: the new title
  sent           INTEGER,   -- 3: the rest of the deleted message
  flags          INTEGER,
  author         BLOB,
  recipient      BLOB,
  body           BLOB);
CREATE INDEX journal_by_run ON journal(run_id, seq);
CREATE INDEX journal_by_target ON journal(target, run_id);
)sql"},
    // Runs kept whole at little cost. A run's counts (and `bytes`, what its journal rows hold)
    // are written when it ends, not at every change; `last_change` now and then while it
    // lasts. `cut`: why the run's journal was cut (its rows are gone); NULL while it is whole.
    // A journal row's seq is its run's id times 2^32 plus the change's number in the run: a
    // run's rows lie together in the table, found by a range of seq, so the journal needs no
    // index, no AUTOINCREMENT and no foreign key (the store removes a run's rows with it).
    {3, R"sql(
ALTER TABLE run ADD COLUMN bytes INTEGER NOT NULL DEFAULT 0;
ALTER TABLE run ADD COLUMN cut TEXT;
CREATE TABLE journal_whole (
  seq            INTEGER PRIMARY KEY,           -- run_id * 2^32 + the change's number in it
  run_id         INTEGER NOT NULL,
  kind           INTEGER NOT NULL CHECK (kind BETWEEN 1 AND 6),
  target         INTEGER NOT NULL,
  subject_before INTEGER,
  subject_after  INTEGER,
  conference_id  INTEGER,
  title_before   BLOB,
  title_after    BLOB,
  sent           INTEGER,
  flags          INTEGER,
  author         BLOB,
  recipient      BLOB,
  body           BLOB);
INSERT INTO journal_whole SELECT
  run_id * 4294967296 + row_number() OVER (PARTITION BY run_id ORDER BY seq), run_id, kind,
  target, subject_before, subject_after, conference_id, title_before, title_after, sent, flags,
  author, recipient, body FROM journal;
DROP TABLE journal;
ALTER TABLE journal_whole RENAME TO journal;
DELETE FROM sqlite_sequence WHERE name = 'journal';
UPDATE run SET bytes = (SELECT ifnull(sum(42 + ifnull(length(title_before), 0) +
  ifnull(length(title_after), 0) + ifnull(length(author), 0) + ifnull(length(recipient), 0) +
  ifnull(length(body), 0)), 0) FROM journal
  WHERE seq BETWEEN run.id * 4294967296 AND run.id * 4294967296 + 4294967295);
)sql"},
    // Where an imported message came from, so that importing an archive again skips what the
    // conference holds already: its Message-ID ("<id>"), or without one a digest of its
    // headers and body ("sha256:<hex>"). A row outlives its message (an undo brings a message
    // back with its id); grail compact removes the rows of messages that cannot come back.
    {4, R"sql(
CREATE TABLE message_origin (
  message_id    INTEGER PRIMARY KEY,
  conference_id INTEGER NOT NULL,
  origin        BLOB    NOT NULL);
CREATE INDEX message_origin_by_conference ON message_origin(conference_id, origin);
)sql"},
};

const int kStepCount = static_cast<int>(sizeof kSteps / sizeof kSteps[0]);

static_assert(sizeof kSteps / sizeof kSteps[0] == kVersion, "one step per version");

}  // namespace grail::schema
