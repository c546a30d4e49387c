#pragma once
// The devbackend's database file in a test, also while the server runs (through its WAL): the
// rows of one query, each column as text ("" for a null). A statement may write too (a fixture
// setting a balance); the file must exist.
//
//   kolvex_test::DatabaseFile db(folder / "backend.db");
//   EXPECT_EQ(db.Value("SELECT COUNT(*) FROM accounts"), "1");

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kolvex_test {

class DatabaseFile {
 public:
  explicit DatabaseFile(std::filesystem::path file) : file_(std::move(file)) {}

  // Every row; a query that does not prepare fails the test.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows;
    Each(sql, [&](sqlite3_stmt* statement) {
      std::vector<std::string>& row = rows.emplace_back();
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* text = sqlite3_column_text(statement, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    });
    return rows;
  }
  // The first row; empty when there is none.
  std::vector<std::string> Row(const std::string& sql) const {
    std::vector<std::vector<std::string>> rows = Rows(sql);
    return rows.empty() ? std::vector<std::string>{} : std::move(rows.front());
  }
  // The first column of the first row, if there is one and it is not null.
  std::optional<std::string> FirstValue(const std::string& sql) const {
    std::optional<std::string> value;
    Each(sql, [&](sqlite3_stmt* statement) {
      if (!value && sqlite3_column_count(statement) > 0 && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      }
    });
    return value;
  }
  // As FirstValue, "" for none.
  std::string Value(const std::string& sql) const { return FirstValue(sql).value_or(""); }

 private:
  template <class OnRow>
  void Each(const std::string& sql, OnRow onRow) const {
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(file_.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file_;
      sqlite3_close(handle);
      return;
    }
    // A write of the running server holds the file for a moment.
    sqlite3_busy_timeout(handle, 10000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(handle) << " in " << sql;
    } else {
      int code = SQLITE_ROW;
      while ((code = sqlite3_step(statement)) == SQLITE_ROW) onRow(statement);
      EXPECT_EQ(code, SQLITE_DONE) << sqlite3_errmsg(handle) << " in " << sql;
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
  }

  std::filesystem::path file_;
};

inline std::vector<std::vector<std::string>> Rows(const std::filesystem::path& db, const std::string& sql) {
  return DatabaseFile(db).Rows(sql);
}
inline std::string Value(const std::filesystem::path& db, const std::string& sql) {
  return DatabaseFile(db).Value(sql);
}

}  // namespace kolvex_test
