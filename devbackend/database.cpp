/*
 * Gives the program one SQLite connection that its threads take in turns. Begin locks mutex_ and
 * opens a transaction, the Session it returns hands out Statements, and a failed bind or step
 * surfaces as a DatabaseError. Lifetimes nest: statements end before their session, and the
 * session ends its transaction before it gives up the lock. PrepareStatement and Execute take no
 * lock themselves, so they rely on a live Session or, during construction, on no other thread
 * having the object yet.
 */
#include "devbackend/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kolvex::devbackend {
namespace {

// The whole schema. Money and counters are integers; a run's body is kept as the bytes the game
// sent. A username is kept only as its SHA-256 (the game's usernames carry the device identifier,
// which is also the password), a password only as its yescrypt hash.
constexpr const char* kSchema = R"sql(
CREATE TABLE meta(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE accounts(
  id INTEGER PRIMARY KEY,
  username_key TEXT UNIQUE,
  password_hash TEXT,
  display_name TEXT NOT NULL,
  seed INTEGER NOT NULL DEFAULT 0,
  app_version TEXT NOT NULL DEFAULT '',
  created_ms INTEGER NOT NULL,
  mmr INTEGER NOT NULL,
  money INTEGER NOT NULL,
  tokens INTEGER NOT NULL,
  trophies INTEGER NOT NULL DEFAULT 0,
  money_earned INTEGER NOT NULL DEFAULT 0,
  basic_tutorial_done INTEGER NOT NULL DEFAULT 0,
  overlap_tutorial_done INTEGER NOT NULL DEFAULT 0,
  jump_tutorial_done INTEGER NOT NULL DEFAULT 0,
  duel_tutorial_done INTEGER NOT NULL DEFAULT 0,
  next_daily_index INTEGER NOT NULL DEFAULT 0,
  last_daily_ms INTEGER NOT NULL DEFAULT 0,
  country TEXT NOT NULL DEFAULT '',
  region TEXT NOT NULL DEFAULT '',
  city TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX seed_names ON accounts(display_name) WHERE seed = 1;
CREATE TABLE cars(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  position INTEGER NOT NULL,
  name TEXT NOT NULL,
  suspensions_level INTEGER NOT NULL,
  suspensions_blueprints INTEGER NOT NULL,
  engine_level INTEGER NOT NULL,
  engine_blueprints INTEGER NOT NULL,
  gearbox_level INTEGER NOT NULL,
  gearbox_blueprints INTEGER NOT NULL,
  selected_skin INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(account_id, position)
);
CREATE TABLE skins_owned(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  car_name TEXT NOT NULL,
  skin_id INTEGER NOT NULL,
  PRIMARY KEY(account_id, car_name, skin_id)
);
CREATE TABLE tour_progress(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  tour_id TEXT NOT NULL,
  trophies INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(account_id, tour_id)
);
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  track_id TEXT NOT NULL,
  timestamp INTEGER NOT NULL,
  lap_time REAL NOT NULL,
  lead INTEGER NOT NULL,
  data BLOB NOT NULL,
  created_ms INTEGER NOT NULL,
  UNIQUE(account_id, track_id, timestamp, lead)
);
CREATE INDEX runs_by_track ON runs(track_id, account_id);
CREATE TABLE matches(
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  tour_id TEXT NOT NULL,
  track_id TEXT NOT NULL,
  opponent_id INTEGER NOT NULL,
  opponent_lead_run INTEGER NOT NULL,
  opponent_tail_run INTEGER NOT NULL,
  tutorial INTEGER NOT NULL,
  state INTEGER NOT NULL,
  fee_paid INTEGER NOT NULL DEFAULT 0,
  lead_timestamp INTEGER,
  tail_timestamp INTEGER,
  rewards BLOB,
  created_ms INTEGER NOT NULL
);
CREATE INDEX matches_by_runs ON matches(account_id, opponent_lead_run, opponent_tail_run);
CREATE TABLE ad_rewards(
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  request_id TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  PRIMARY KEY(account_id, request_id)
);
CREATE TABLE token_purchases(
  transaction_id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  pack_id TEXT NOT NULL,
  platform INTEGER NOT NULL,
  created_ms INTEGER NOT NULL
);
)sql";

}  // namespace

// --- Statement ----------------------------------------------------------------------------------

Database::Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), statement_(other.statement_), busy_(other.busy_) {
  // With its pointer cleared, the source's destructor returns at once. Otherwise it would reset or
  // finalize a statement the new handle still uses.
  other.statement_ = nullptr;
  other.busy_ = nullptr;
}

Database::Statement::~Statement() {
  if (statement_ == nullptr) return;
  if (busy_ == nullptr) {
    sqlite3_finalize(statement_);
    return;
  }
  // Reset also ends a read that stopped midway, such as one Step on a query with many rows. Its
  // result is ignored because it only repeats the error of the last step, which Step has already
  // thrown. Clearing the bindings keeps old values from reaching the next user of the same text.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  *busy_ = false;
}

void Database::Statement::Check(int code) const {
  if (code != SQLITE_OK) throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
}

// Parameters count from 1, while result columns count from 0. SQLite refuses a bind on a statement
// that was stepped and not reset, and only the destructor resets, so a second set of values needs
// a new handle.
Database::Statement& Database::Statement::Bind(int index, int64_t value) {
  Check(sqlite3_bind_int64(statement_, index, value));
  return *this;
}

Database::Statement& Database::Statement::Bind(int index, double value) {
  Check(sqlite3_bind_double(statement_, index, value));
  return *this;
}

Database::Statement& Database::Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the text behind the view may
  // go away before Step.
  Check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
  return *this;
}

Database::Statement& Database::Statement::BindBlob(int index, std::string_view bytes) {
  // A zero-length blob must still be a blob, not NULL: give SQLite a valid pointer.
  static const char kEmpty = 0;
  Check(sqlite3_bind_blob64(statement_, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(),
                            SQLITE_TRANSIENT));
  return *this;
}

Database::Statement& Database::Statement::BindNull(int index) {
  Check(sqlite3_bind_null(statement_, index));
  return *this;
}

// A broken constraint or a lock wait that ran out leaves here as an exception, not as false. Do
// not step again after false: SQLite would run the statement from the start.
bool Database::Statement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_));
}

void Database::Statement::Run() {
  while (Step()) {
  }
}

int64_t Database::Statement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

double Database::Statement::Real(int column) const {
  return sqlite3_column_double(statement_, column);
}

std::string Database::Statement::Text(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  // The size is asked after the text, because sqlite3_column_text may convert the value and the
  // count must be that of the converted form. A NULL column comes back as an empty string.
  const int size = sqlite3_column_bytes(statement_, column);
  if (text == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::string Database::Statement::Blob(int column) const {
  const void* blob = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  // SQLite also gives a null pointer for a zero-length blob, so an empty blob and NULL look the
  // same to the caller; IsNull tells them apart.
  if (blob == nullptr) return {};
  return std::string(static_cast<const char*>(blob), static_cast<size_t>(size));
}

bool Database::Statement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// --- Session ------------------------------------------------------------------------------------

Database::Session::Session(Database& database, Mode mode)
    : database_(&database), lock_(database.mutex_) {
  // The mutex is already held here, since one connection cannot nest transactions. IMMEDIATE takes
  // SQLite's write lock now, so a competing process is waited for at the start and not halfway
  // through the work. If BEGIN throws, lock_ is already built and releases the mutex.
  database_->Execute(mode == Write ? "BEGIN IMMEDIATE" : "BEGIN");
  open_ = true;
}

Database::Session::Session(Session&& other) noexcept
    : database_(other.database_), lock_(std::move(other.lock_)), open_(other.open_) {
  other.open_ = false;
}

// Members are destroyed after this body, so the rollback still runs under lock_.
Database::Session::~Session() {
  if (open_) {
    // Nothing to do if the rollback itself fails: the connection then has no open transaction.
    sqlite3_exec(database_->db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

Database::Statement Database::Session::Prepare(const char* sql) {
  return database_->PrepareStatement(sql);
}

// If COMMIT throws, open_ stays true and the destructor rolls the transaction back.
void Database::Session::Commit() {
  database_->Execute("COMMIT");
  open_ = false;
}

int Database::Session::Changes() const { return sqlite3_changes(database_->db_); }

int64_t Database::Session::LastInsertId() const {
  return sqlite3_last_insert_rowid(database_->db_);
}

// --- Database -----------------------------------------------------------------------------------

Database::Database(const std::filesystem::path& file) {
  // The file holds password hashes: create it readable by its owner only.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw DatabaseError("cannot open the database file " + file.string() + ": " +
                        std::strerror(errno));
  }
  ::close(fd);
  // The file exists by now, so SQLITE_OPEN_CREATE is not needed; SQLite takes a zero-length file
  // as an empty database. NOMUTEX turns off SQLite's own locking of the connection, which leaves
  // mutex_ to keep threads apart.
  const int code =
      sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // SQLite can hand back a handle even when opening fails. The message belongs to that handle,
    // so it is copied before the close.
    std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError("cannot open the database " + file.string() + ": " + message);
  }
  // A constructor that throws gets no destructor call, so the handler has to close the connection
  // itself.
  try {
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
    Execute("PRAGMA journal_mode = WAL");
    Execute("PRAGMA synchronous = NORMAL");
    Execute("PRAGMA foreign_keys = ON");
    CreateOrCheckSchema();
  } catch (const DatabaseError& e) {
    Close();
    throw DatabaseError(file.string() + ": " + e.what());
  }
}

Database::~Database() { Close(); }

void Database::Close() {
  // A connection with statements left open does not close.
  for (auto& [sql, cached] : statements_) sqlite3_finalize(cached.statement);
  statements_.clear();
  sqlite3_close(db_);
  db_ = nullptr;
}

Database::Session Database::Begin(Mode mode) { return Session(*this, mode); }

void Database::Execute(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw DatabaseError("SQLite: " + message);
  }
}

Database::Statement Database::PrepareStatement(const char* sql) {
  auto found = statements_.find(sql);
  if (found != statements_.end() && !found->second.busy) {
    found->second.busy = true;
    return Statement(db_, found->second.statement, &found->second.busy);
  }
  sqlite3_stmt* statement = nullptr;
  // The cache entry is added only after this succeeds, so a text that fails to compile leaves
  // nothing behind in statements_.
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(statement);
    throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_) + " in: " + sql);
  }
  if (found != statements_.end()) return Statement(db_, statement, nullptr);
  // unordered_map keeps its elements in place on insertion, so the flag's address stays valid.
  auto& cached = statements_[sql];
  cached.statement = statement;
  cached.busy = true;
  return Statement(db_, statement, &cached.busy);
}

// The write transaction opens before the first check, so two processes starting on the same new
// file cannot both find it empty: the second waits, then reads the version the first one stored.
void Database::CreateOrCheckSchema() {
  Session session = Begin(Write);
  bool hasMeta = false;
  {
    auto statement =
        session.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
    hasMeta = statement.Step();
  }
  if (!hasMeta) {
    bool empty = true;
    {
      auto statement = session.Prepare("SELECT 1 FROM sqlite_master LIMIT 1");
      empty = !statement.Step();
    }
    if (!empty) throw DatabaseError("the file is an SQLite database of some other program");
    // Execute uses the session's own connection, so the tables and the version row below are
    // committed together. A failure in between rolls back to a file without tables, which the next
    // start can fill.
    Execute(kSchema);
    session.Prepare("INSERT INTO meta(key, value) VALUES('schema_version', ?1)")
        .Bind(1, std::to_string(kSchemaVersion))
        .Run();
    session.Commit();
    return;
  }
  std::string version;
  {
    auto statement = session.Prepare("SELECT value FROM meta WHERE key = 'schema_version'");
    if (statement.Step()) version = statement.Text(0);
  }
  if (version != std::to_string(kSchemaVersion)) {
    throw DatabaseError("the database has schema version \"" + version + "\"; this program uses " +
                        std::to_string(kSchemaVersion) + " and changes no other");
  }
  session.Commit();
}

}  // namespace kolvex::devbackend
