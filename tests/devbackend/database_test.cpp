// The devbackend's SQLite file: made once with its version row, refused when it is someone
// else's, and transactions that end without a commit leave nothing behind.

#include "devbackend/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/scratch_folder.h"

namespace kolvex::devbackend {
namespace {

using kolvex_test::ScratchFolder;

// Runs Database against real SQLite files in scratch folders: how it creates, reopens and refuses
// them, and how sessions commit, roll back and nest statements. RunSql uses the plain SQLite C
// API, so it can alter or create a file behind Database's back before Database is asked to open
// it.
void RunSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

TEST(DatabaseTest, MakesTheSchemaOnceAndKeepsWhatWasWritten) {
  ScratchFolder folder;
  const auto file = folder / "state.db";
  {
    Database database(file);
    auto session = database.Begin(Database::Write);
    session.Prepare("INSERT INTO meta(key, value) VALUES('note', ?1)").Bind(1, "kept").Run();
    session.Commit();
  }
  EXPECT_EQ(kolvex_test::ModeOf(file), 0600u);
  // The first Database is gone by now, so the rows read below come from the file. Opening it again
  // must neither fail nor reset the tables.
  Database again(file);
  auto session = again.Begin(Database::Read);
  auto version = session.Prepare("SELECT value FROM meta WHERE key = 'schema_version'");
  ASSERT_TRUE(version.Step());
  EXPECT_EQ(version.Text(0), std::to_string(Database::kSchemaVersion));
  auto note = session.Prepare("SELECT value FROM meta WHERE key = 'note'");
  ASSERT_TRUE(note.Step());
  EXPECT_EQ(note.Text(0), "kept");
}

TEST(DatabaseTest, RefusesFilesItDidNotMake) {
  ScratchFolder folder;
  const auto otherVersion = folder / "other-version.db";
  { Database database(otherVersion); }
  // The tables stay as Database made them; the version value alone must cause the refusal.
  RunSql(otherVersion, "UPDATE meta SET value = '99' WHERE key = 'schema_version'");
  EXPECT_THROW(Database{otherVersion}, DatabaseError);

  const auto otherProgram = folder / "other-program.db";
  RunSql(otherProgram, "CREATE TABLE notes(text TEXT)");
  EXPECT_THROW(Database{otherProgram}, DatabaseError);

  // SQLite reads a file lazily, so opening this one can succeed and the error come only with the
  // first statement.
  const auto notSqlite = folder / "text.db";
  kolvex_test::WriteText(notSqlite, std::string(4096, 'x'));
  EXPECT_THROW(Database{notSqlite}, DatabaseError);
  // The refused file is left as it was.
  EXPECT_EQ(kolvex_test::ReadText(notSqlite), std::string(4096, 'x'));
}

TEST(DatabaseTest, ASessionWithoutCommitRollsBack) {
  ScratchFolder folder;
  Database database(folder / "state.db");
  {
    // The inner scope ends the write session, uncommitted, before the read session begins.
    auto session = database.Begin(Database::Write);
    session.Prepare("INSERT INTO meta(key, value) VALUES('lost', 'x')").Run();
  }
  auto session = database.Begin(Database::Read);
  EXPECT_FALSE(session.Prepare("SELECT 1 FROM meta WHERE key = 'lost'").Step());
}

TEST(DatabaseTest, OneStatementMayRunInsideAnotherOfTheSameText) {
  ScratchFolder folder;
  Database database(folder / "state.db");
  auto session = database.Begin(Database::Write);
  for (const char* key : {"a", "b", "c"}) {
    // ?1 appears twice, so one Bind fills both key and value.
    session.Prepare("INSERT INTO meta(key, value) VALUES(?1, ?1)").Bind(1, key).Run();
  }
  const char* sql = "SELECT key FROM meta WHERE key IN ('a', 'b', 'c') ORDER BY key";
  auto outer = session.Prepare(sql);
  int pairs = 0;
  while (outer.Step()) {
    // The outer statement is still in mid-scan here. If both shared one SQLite statement, stepping
    // the inner would disturb the outer's position.
    auto inner = session.Prepare(sql);
    while (inner.Step()) ++pairs;
  }
  // Three outer rows times three inner rows.
  EXPECT_EQ(pairs, 9);
}

}  // namespace
}  // namespace kolvex::devbackend
