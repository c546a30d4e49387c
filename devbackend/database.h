#pragma once
// The devbackend's SQLite file: one connection behind one lock, WAL journal (so another process,
// such as a test, may read the file while the server runs), prepared statements only. Every SQL
// text is a constant of this program; values from requests reach SQLite only as bound
// parameters.
//
//   auto session = database.Begin(Database::Write);
//   auto statement = session.Prepare("UPDATE accounts SET money = money + ?1 WHERE id = ?2");
//   statement.Bind(1, amount).Bind(2, id).Run();
//   session.Commit();   // a session that ends without Commit rolls back

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kolvex::devbackend {

class DatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  // The schema this program writes; a file of another version is refused, not changed.
  static constexpr int kSchemaVersion = 1;

  // Opens (creating when missing, with mode 0600) and, for a new file, creates the schema.
  // Throws DatabaseError when the file cannot be opened or holds another schema version.
  explicit Database(const std::filesystem::path& file);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  class Session;

  // One prepared statement of a session. Statements are cached per SQL text and reset when the
  // handle goes away, so a handle must not outlive its session. Preparing a text whose cached
  // statement is still in use (a nested loop) gives a fresh statement of its own.
  class Statement {
   public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    Statement& Bind(int index, bool value) { return Bind(index, static_cast<int64_t>(value)); }
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
    Statement& Bind(int index, const std::string& text) {
      return Bind(index, std::string_view(text));
    }
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& BindNull(int index);

    // Advances to the next row; false when there is none left.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();

    int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    std::string Blob(int column) const;
    bool IsNull(int column) const;

   private:
    friend class Database;
    Statement(sqlite3* db, sqlite3_stmt* statement, bool* busy)
        : db_(db), statement_(statement), busy_(busy) {}
    void Check(int code) const;
    sqlite3* db_;
    sqlite3_stmt* statement_;
    // The cache's in-use flag, or nullptr for a statement of its own (finalized at the end).
    bool* busy_;
  };

  enum Mode { Read, Write };

  // Holds the database's lock and one transaction for as long as it lives.
  class Session {
   public:
    Session(Session&& other) noexcept;
    Session& operator=(Session&&) = delete;
    ~Session();

    Statement Prepare(const char* sql);
    void Commit();
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    int64_t LastInsertId() const;

   private:
    friend class Database;
    Session(Database& database, Mode mode);
    Database* database_;
    std::unique_lock<std::mutex> lock_;
    bool open_ = false;
  };

  Session Begin(Mode mode);

 private:
  void Execute(const char* sql);
  void CreateOrCheckSchema();
  void Close();
  Statement PrepareStatement(const char* sql);

  struct CachedStatement {
    sqlite3_stmt* statement = nullptr;
    bool busy = false;
  };

  sqlite3* db_ = nullptr;
  std::mutex mutex_;
  std::unordered_map<std::string, CachedStatement> statements_;  // guarded by mutex_
};

}  // namespace kolvex::devbackend
