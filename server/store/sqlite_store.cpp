// The account store on SQLite: one file in the data folder, WAL journal, prepared statements.
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "store.h"

namespace dmserver {

namespace {

// Runs at every open; IF NOT EXISTS lets it repeat. foreign_keys is set per connection, and it
// makes deleting an account cascade to its tokens.
constexpr const char* schema = R"(
  PRAGMA journal_mode = WAL;
  PRAGMA synchronous = NORMAL;
  PRAGMA foreign_keys = ON;
  CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    name_key TEXT NOT NULL UNIQUE,
    pass TEXT NOT NULL,
    profile TEXT NOT NULL);
  CREATE TABLE IF NOT EXISTS tokens (
    digest TEXT PRIMARY KEY,
    account INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires INTEGER NOT NULL);
)";

class Statement {
 public:
  // On failure it throws with the connection's error message.
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(st); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds in order, starting afresh.
  template <typename... Args>
  Statement& bind(const Args&... args) {
    // Reset and clear first, so a half-read result or the bindings from a previous use do not
    // carry over.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    int i = 0;
    (bindOne(++i, args), ...);
    return *this;
  }
  // Steps once and reports whether a row is available; the caller must call done afterwards to
  // reset.
  bool row() { return sqlite3_step(st) == SQLITE_ROW; }
  // For statements that return no rows: it steps, resets at once and returns the step code.
  int run() {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc;
  }
  std::int64_t integer(int col) { return sqlite3_column_int64(st, col); }
  // A NULL column gives an empty string. The length comes from sqlite3_column_bytes, so embedded
  // zero bytes are kept.
  std::string text(int col) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, sqlite3_column_bytes(st, col)) : std::string();
  }
  void done() { sqlite3_reset(st); }

 private:
  // SQLITE_TRANSIENT makes SQLite copy the text, so the view only needs to live through the bind
  // call.
  void bindOne(int i, std::string_view v) { sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  void bindOne(int i, std::int64_t v) { sqlite3_bind_int64(st, i, v); }
  sqlite3_stmt* st = nullptr;
};

class SqliteStore final : public Store {
 public:
  // Opens the database, applies the schema and prepares the statements. A schema failure closes
  // the handle and throws.
  explicit SqliteStore(const std::string& dir) : db(open(dir)) {
    char* err = nullptr;
    if (sqlite3_exec(db, schema, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string msg = err ? err : "schema";
      sqlite3_free(err);
      sqlite3_close(db);
      throw std::runtime_error(msg);
    }
    prepare();
  }
  ~SqliteStore() override {
    // Statements are finalized before sqlite3_close, which refuses to close while prepared
    // statements remain.
    statements.reset();
    sqlite3_close(db);
  }

  std::optional<AccountRecord> account(std::string_view nameKey) override {
    return readAccount(statements->byName.bind(nameKey));
  }
  std::optional<AccountRecord> accountById(std::int64_t id) override {
    return readAccount(statements->byId.bind(id));
  }
  std::optional<std::int64_t> createAccount(std::string_view name, std::string_view nameKey, std::string_view passHash,
                                            std::string_view profile) override {
    // INSERT OR IGNORE leaves a taken name_key untouched, so sqlite3_changes is 0 and the result
    // is nullopt.
    if (statements->insert.bind(name, nameKey, passHash, profile).run() != SQLITE_DONE || sqlite3_changes(db) == 0)
      return std::nullopt;
    return sqlite3_last_insert_rowid(db);
  }
  void saveProfile(std::int64_t id, std::string_view profile) override {
    statements->save.bind(profile, id).run();
  }
  void addToken(std::string_view digest, std::int64_t account, std::int64_t expires) override {
    // A digest that already exists has its row replaced.
    statements->addToken.bind(digest, account, expires).run();
  }
  std::optional<std::int64_t> tokenAccount(std::string_view digest, std::int64_t now) override {
    // Only strictly unexpired tokens match: with expires 100 and now 100, nothing is found.
    Statement& s = statements->token.bind(digest, now);
    std::optional<std::int64_t> id;
    if (s.row()) id = s.integer(0);
    s.done();
    return id;
  }
  void dropToken(std::string_view digest) override { statements->dropToken.bind(digest).run(); }

 private:
  struct Statements {
    explicit Statements(sqlite3* db)
        : byName(db, "SELECT id, name, pass, profile FROM accounts WHERE name_key = ?"),
          byId(db, "SELECT id, name, pass, profile FROM accounts WHERE id = ?"),
          insert(db, "INSERT OR IGNORE INTO accounts (name, name_key, pass, profile) VALUES (?, ?, ?, ?)"),
          save(db, "UPDATE accounts SET profile = ? WHERE id = ?"),
          addToken(db, "INSERT OR REPLACE INTO tokens (digest, account, expires) VALUES (?, ?, ?)"),
          token(db, "SELECT account FROM tokens WHERE digest = ? AND expires > ?"),
          dropToken(db, "DELETE FROM tokens WHERE digest = ?") {}
    Statement byName, byId, insert, save, addToken, token, dropToken;
  };

  // ":memory:" is passed through as it is; any other value names a folder, which is created and
  // holds the database file.
  static sqlite3* open(const std::string& dir) {
    std::string path = dir;
    if (dir != ":memory:") {
      std::filesystem::create_directories(dir);
      path = (std::filesystem::path(dir) / "drevmoor.db").string();
    }
    sqlite3* db = nullptr;
    // NOMUTEX turns off SQLite's own locking on this connection, so only one thread may use it at
    // a time.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string msg = db ? sqlite3_errmsg(db) : "cannot open database";
      sqlite3_close(db);
      throw std::runtime_error(msg);
    }
    // A locked database is retried for up to 2000 ms before a call fails with busy.
    sqlite3_busy_timeout(db, 2000);
    return db;
  }

  void prepare() {
    // The statements are prepared only after the schema exists, because they refer to its tables.
    // The result of the cleanup that follows is not checked.
    statements = std::make_unique<Statements>(db);
    // Expired tokens go at every start; a live one is only ever read.
    sqlite3_exec(db, "DELETE FROM tokens WHERE expires <= strftime('%s','now')", nullptr, nullptr, nullptr);
  }

  std::optional<AccountRecord> readAccount(Statement& s) {
    std::optional<AccountRecord> a;
    // The columns are read in the order of the SELECTs, which is id, name, pass, profile.
    if (s.row()) a = AccountRecord{s.integer(0), s.text(1), s.text(2), s.text(3)};
    s.done();
    return a;
  }

  sqlite3* db;
  std::unique_ptr<Statements> statements;
};

}  // namespace

// Throws std::runtime_error when the database cannot be opened or set up.
std::unique_ptr<Store> openSqliteStore(const std::string& dir) { return std::make_unique<SqliteStore>(dir); }

}  // namespace dmserver
