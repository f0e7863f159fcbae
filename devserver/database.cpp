#include "database.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kelvara::devserver {

namespace {

[[noreturn]] void Throw(sqlite3* db, const std::string& what) {
    throw std::runtime_error("database: " + what + ": " + (db ? sqlite3_errmsg(db) : "no connection"));
}

// Each entry moves the schema one version forward; never edit an entry once released,
// append a new one instead so existing databases migrate.
const std::vector<const char*> kMigrations = {
    R"sql(
CREATE TABLE challenges(id INTEGER PRIMARY KEY, started_at TEXT NOT NULL);
CREATE TABLE teams(id INTEGER PRIMARY KEY, challenge_id INTEGER NOT NULL, base_points INTEGER NOT NULL);
CREATE TABLE users(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  guid TEXT NOT NULL UNIQUE,
  user_name TEXT NOT NULL DEFAULT '',
  user_motto TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '',
  language TEXT NOT NULL DEFAULT 'En',
  accepted_eula INTEGER NOT NULL DEFAULT 0,
  push_id TEXT,
  push_token TEXT,
  time_in_app REAL NOT NULL DEFAULT 0,
  challenge_id INTEGER,
  team_id INTEGER,
  joined_at TEXT,
  level_number INTEGER NOT NULL DEFAULT 1,
  simulated INTEGER NOT NULL DEFAULT 0,
  profile_announced INTEGER NOT NULL DEFAULT 0);
CREATE INDEX users_team ON users(team_id);
CREATE TABLE card_states(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  card_id INTEGER NOT NULL,
  state INTEGER NOT NULL,
  position_in_deck INTEGER NOT NULL,
  position_in_hand INTEGER NOT NULL DEFAULT 0,
  played_at_level INTEGER NOT NULL DEFAULT 0,
  length_played INTEGER NOT NULL DEFAULT 0,
  photo_url TEXT,
  quiz_answer TEXT,
  quiz_correct INTEGER,
  multi_choice TEXT,
  text_feedback TEXT,
  slider REAL NOT NULL DEFAULT 0,
  changed_day TEXT);
CREATE INDEX card_states_user ON card_states(user_id, position_in_deck);
CREATE TABLE sings(
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  level_number INTEGER NOT NULL,
  superpower INTEGER NOT NULL,
  amount INTEGER NOT NULL,
  PRIMARY KEY(user_id, level_number, superpower));
CREATE TABLE objective_progress(
  team_id INTEGER NOT NULL,
  objective_id INTEGER NOT NULL,
  amount INTEGER NOT NULL DEFAULT 0,
  completed_at TEXT,
  PRIMARY KEY(team_id, objective_id));
CREATE TABLE objective_contributors(
  team_id INTEGER NOT NULL,
  objective_id INTEGER NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY(team_id, objective_id, user_id));
CREATE TABLE quest_completions(
  team_id INTEGER NOT NULL,
  quest_id INTEGER NOT NULL,
  completed_at TEXT NOT NULL,
  PRIMARY KEY(team_id, quest_id));
CREATE TABLE timeline(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  challenge_id INTEGER NOT NULL,
  team_id INTEGER NOT NULL,
  user_id INTEGER REFERENCES users(id) ON DELETE CASCADE,
  type INTEGER NOT NULL,
  at TEXT NOT NULL,
  sings INTEGER NOT NULL DEFAULT 0,
  superpower INTEGER NOT NULL DEFAULT 0,
  card_id INTEGER NOT NULL DEFAULT 0,
  level INTEGER NOT NULL DEFAULT 0,
  ref_id INTEGER NOT NULL DEFAULT 0);
CREATE INDEX timeline_challenge ON timeline(challenge_id, at);
CREATE INDEX timeline_user ON timeline(user_id);
CREATE TABLE metric_events(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  db TEXT NOT NULL,
  session INTEGER NOT NULL,
  type TEXT NOT NULL,
  parameters TEXT,
  received_at TEXT NOT NULL);
CREATE TABLE push_messages(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  message TEXT NOT NULL,
  received_at TEXT NOT NULL);
)sql",
    // Team totals and roster versions kept by triggers, so an answer does not sum or list every
    // member of a big team: team_sings holds each team's sings per level, and a team's
    // roster_version moves whenever a member joins, leaves or changes name, motto or avatar.
    R"sql(
CREATE INDEX users_team_level ON users(team_id, level_number);
CREATE TABLE team_sings(
  team_id INTEGER NOT NULL,
  level_number INTEGER NOT NULL,
  amount INTEGER NOT NULL,
  PRIMARY KEY(team_id, level_number)) WITHOUT ROWID;
INSERT INTO team_sings(team_id, level_number, amount)
  SELECT u.team_id, s.level_number, SUM(s.amount) FROM sings s JOIN users u ON u.id=s.user_id
  WHERE u.team_id IS NOT NULL GROUP BY u.team_id, s.level_number;
CREATE TRIGGER sings_added AFTER INSERT ON sings BEGIN
  INSERT INTO team_sings(team_id, level_number, amount)
    SELECT team_id, NEW.level_number, NEW.amount FROM users WHERE id=NEW.user_id AND team_id IS NOT NULL
    ON CONFLICT(team_id, level_number) DO UPDATE SET amount=amount+excluded.amount;
END;
CREATE TRIGGER sings_changed AFTER UPDATE ON sings BEGIN
  UPDATE team_sings SET amount=amount-OLD.amount
    WHERE level_number=OLD.level_number AND team_id=(SELECT team_id FROM users WHERE id=OLD.user_id);
  INSERT INTO team_sings(team_id, level_number, amount)
    SELECT team_id, NEW.level_number, NEW.amount FROM users WHERE id=NEW.user_id AND team_id IS NOT NULL
    ON CONFLICT(team_id, level_number) DO UPDATE SET amount=amount+excluded.amount;
END;
CREATE TRIGGER sings_removed AFTER DELETE ON sings BEGIN
  UPDATE team_sings SET amount=amount-OLD.amount
    WHERE level_number=OLD.level_number AND team_id=(SELECT team_id FROM users WHERE id=OLD.user_id);
END;
-- The cascade would delete them after the user, when the user's team is no longer known.
CREATE TRIGGER users_removed_sings BEFORE DELETE ON users BEGIN
  DELETE FROM sings WHERE user_id=OLD.id;
END;
CREATE TRIGGER users_team_sings AFTER UPDATE OF team_id ON users WHEN OLD.team_id IS NOT NEW.team_id BEGIN
  UPDATE team_sings SET amount=amount-(SELECT COALESCE(SUM(s.amount),0) FROM sings s
    WHERE s.user_id=NEW.id AND s.level_number=team_sings.level_number)
    WHERE team_id=OLD.team_id;
  INSERT INTO team_sings(team_id, level_number, amount)
    SELECT NEW.team_id, level_number, SUM(amount) FROM sings WHERE user_id=NEW.id AND NEW.team_id IS NOT NULL
    GROUP BY level_number
    ON CONFLICT(team_id, level_number) DO UPDATE SET amount=amount+excluded.amount;
END;
ALTER TABLE teams ADD COLUMN roster_version INTEGER NOT NULL DEFAULT 0;
CREATE TRIGGER users_roster_added AFTER INSERT ON users WHEN NEW.team_id IS NOT NULL BEGIN
  UPDATE teams SET roster_version=roster_version+1 WHERE id=NEW.team_id;
END;
CREATE TRIGGER users_roster_changed AFTER UPDATE OF team_id, user_name, user_motto, avatar ON users BEGIN
  UPDATE teams SET roster_version=roster_version+1 WHERE id IN (OLD.team_id, NEW.team_id);
END;
CREATE TRIGGER users_roster_removed AFTER DELETE ON users WHEN OLD.team_id IS NOT NULL BEGIN
  UPDATE teams SET roster_version=roster_version+1 WHERE id=OLD.team_id;
END;
)sql",
    // A team's member list is read whole whenever a member joins; from this index alone, not
    // from one row of the table per member.
    R"sql(
CREATE INDEX users_roster ON users(team_id, id, user_name, user_motto, avatar);
)sql",
    // A team's roster_base is the roster version of its last change other than a member added
    // after all others (a join), so a list of an older version can be added to, not read again.
    R"sql(
ALTER TABLE teams ADD COLUMN roster_base INTEGER NOT NULL DEFAULT 0;
UPDATE teams SET roster_base=roster_version;
DROP TRIGGER users_roster_added;
CREATE TRIGGER users_roster_added AFTER INSERT ON users WHEN NEW.team_id IS NOT NULL BEGIN
  UPDATE teams SET roster_version=roster_version+1,
    roster_base=CASE WHEN NEW.id>(SELECT COALESCE(MAX(u.id),0) FROM users u WHERE u.team_id=NEW.team_id AND u.id<>NEW.id)
      THEN roster_base ELSE roster_version+1 END
    WHERE id=NEW.team_id;
END;
DROP TRIGGER users_roster_changed;
CREATE TRIGGER users_roster_changed AFTER UPDATE OF team_id, user_name, user_motto, avatar ON users BEGIN
  UPDATE teams SET roster_version=roster_version+1,
    roster_base=CASE WHEN id=NEW.team_id AND OLD.team_id IS NOT NEW.team_id
        AND NEW.id>(SELECT COALESCE(MAX(u.id),0) FROM users u WHERE u.team_id=NEW.team_id AND u.id<>NEW.id)
      THEN roster_base ELSE roster_version+1 END
    WHERE id IN (OLD.team_id, NEW.team_id);
END;
DROP TRIGGER users_roster_removed;
CREATE TRIGGER users_roster_removed AFTER DELETE ON users WHEN OLD.team_id IS NOT NULL BEGIN
  UPDATE teams SET roster_version=roster_version+1, roster_base=roster_version+1 WHERE id=OLD.team_id;
END;
)sql",
};

}  // namespace

// Copies the log back into the database file on a connection and thread of its own, so a
// commit never waits while the files are synced: the log is synced only when it is copied,
// and SQLite would copy it inside the commit that fills it.
struct Database::Checkpointer {
    static constexpr int kFrames = 1000;  // as SQLite's own automatic checkpoint
    static constexpr int kRestartFrames = 4 * kFrames;

    Checkpointer(const std::string& path, std::mutex& writeGate) : writeGate(writeGate) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw std::runtime_error("database: cannot open " + path + " for checkpoints: " + msg);
        }
        sqlite3_busy_timeout(db, 5000);
        // A connection learns that the database keeps a log when it first reads it; until then
        // a checkpoint does nothing.
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(db);
            sqlite3_close(db);
            throw std::runtime_error("database: cannot read " + path + " for checkpoints: " + msg);
        }
        thread = std::thread([this] { Run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        wake.notify_one();
        thread.join();
        sqlite3_close(db);
    }

    // Called by SQLite after each commit with the number of frames in the log. A copy is due
    // once the log has a checkpoint's worth of frames not copied yet: while readers keep the log
    // from starting over it stays long, and a copy after every commit would sync both files for
    // the handful of frames that commit added.
    static int OnCommit(void* self, sqlite3*, const char*, int frames) {
        auto* c = static_cast<Checkpointer*>(self);
        if (frames < c->logged) c->copied.store(0, std::memory_order_relaxed);  // the log started over
        c->logged = frames;
        if (frames - c->copied.load(std::memory_order_relaxed) >= kFrames) {
            {
                std::lock_guard lock(c->mutex);
                c->due = true;
            }
            c->wake.notify_one();
        }
        return SQLITE_OK;
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [&] { return due || stop; });
            if (stop) return;
            due = false;
            lock.unlock();
            // Beside the writer and the readers. The log starts over from its beginning when a
            // change begins after a complete copy and no reader is still in the log; when readers
            // never are all out of it at once, the log is restarted with changes held back.
            int frames = 0, done = 0;
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &frames, &done);
            if (frames >= kRestartFrames) {
                std::lock_guard gate(writeGate);
                frames = done = 0;
                if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, &frames, &done) != SQLITE_OK)
                    done = 0;  // the next commit asks again
            }
            // A failed copy reports -1 frames: nothing counts as copied, so the next commit asks again.
            copied.store(std::max(done, 0), std::memory_order_relaxed);
            lock.lock();
        }
    }

    sqlite3* db = nullptr;
    std::mutex& writeGate;
    std::mutex mutex;
    std::condition_variable wake;
    bool due = false, stop = false;
    std::atomic<int> copied{0};  // frames of the log copied by the last checkpoint
    int logged = 0;              // frames in the log at the last commit; the writer's alone
    std::thread thread;
};

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}
Statement& Statement::Bind(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
}
Statement& Statement::Bind(int index, std::string_view value) {
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}
Statement& Statement::Bind(int index, std::nullopt_t) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}
Statement& Statement::Bind(int index, const std::optional<std::string>& value) {
    return value ? Bind(index, std::string_view(*value)) : Bind(index, std::nullopt);
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Throw(sqlite3_db_handle(stmt_), std::string("step of ") + sqlite3_sql(stmt_));
}

void Statement::Run() {
    while (Step()) {
    }
}

int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Real(int column) const { return sqlite3_column_double(stmt_, column); }
bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
std::string Statement::Text(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : std::string();
}
std::string_view Statement::TextView(int column) const {
    const auto* p = sqlite3_column_text(stmt_, column);
    return p ? std::string_view(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column))
             : std::string_view();
}
std::optional<std::string> Statement::OptText(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Text(column);
}

Database::Database(const std::string& path, Access access) {
    // SQLite counts its allocations under one process-wide mutex unless told not to; every
    // connection of every request thread would queue on it.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    const int flags =
        (access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("database: cannot open " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    if (access == Access::ReadOnly) return;
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
    // A change in a batch is a savepoint, whose journal of the pages it touched is kept only
    // until the batch ends: in memory, not written to a file for each change.
    Exec("PRAGMA temp_store=MEMORY");
    Migrate();
    checkpointer_ = std::make_unique<Checkpointer>(path, writeGate_);
    sqlite3_wal_hook(db_, &Checkpointer::OnCommit, checkpointer_.get());  // instead of SQLite's own
}

Database::~Database() {
    if (checkpointer_) sqlite3_wal_hook(db_, nullptr, nullptr);
    if (rowHook_) sqlite3_update_hook(db_, nullptr, nullptr);
    checkpointer_.reset();
    handedOut_.clear();
    cache_.clear();
    sqlite3_close(db_);  // the last connection to close copies the rest of the log
}

void Database::Exec(const std::string& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error("database: " + msg);
    }
}

Statement& Database::Query(std::string_view sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK)
            Throw(db_, "prepare of " + std::string(sql));
        it = cache_.emplace(std::string(sql), std::make_unique<Statement>(stmt)).first;
    }
    sqlite3_reset(it->second->stmt_);
    sqlite3_clear_bindings(it->second->stmt_);
    if (!it->second->handedOut_) {
        it->second->handedOut_ = true;
        handedOut_.push_back(it->second.get());
    }
    return *it->second;
}

void Database::Begin(const char* sql) {
    FinishStatements();
    Query(sql).Run();
}

void Database::End(const char* sql) {
    FinishStatements();
    Query(sql).Run();
}

void Database::FinishStatements() {
    for (Statement* s : handedOut_) {
        if (sqlite3_stmt_busy(s->stmt_)) sqlite3_reset(s->stmt_);
        s->handedOut_ = false;
    }
    handedOut_.clear();
}

void Database::BeginBatch() {
    FinishStatements();
    std::unique_lock gate(writeGate_);
    Begin("BEGIN IMMEDIATE");
    batch_ = std::move(gate);
}

void Database::CommitBatch() {
    try {
        End("COMMIT");
    } catch (...) {
        RollbackBatch();
        throw;
    }
    batch_.unlock();
    batch_ = {};
}

void Database::RollbackBatch() {
    try {
        if (InTransaction()) End("ROLLBACK");
    } catch (const std::exception&) {
        // The transaction is gone either way: SQLite rolls back what it cannot end.
    }
    if (batch_.owns_lock()) batch_.unlock();
    batch_ = {};
}

bool Database::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int64_t Database::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int Database::Changes() const { return sqlite3_changes(db_); }

void Database::OnRowChange(RowHook hook, void* context) {
    rowHook_ = hook;
    rowHookContext_ = context;
    if (!hook) {
        sqlite3_update_hook(db_, nullptr, nullptr);
        return;
    }
    sqlite3_update_hook(
        db_,
        [](void* self, int op, const char*, const char* table, sqlite3_int64 rowid) {
            const auto& d = *static_cast<Database*>(self);
            const RowChange change = op == SQLITE_INSERT   ? RowChange::Added
                                     : op == SQLITE_DELETE ? RowChange::Removed
                                                           : RowChange::Changed;
            d.rowHook_(d.rowHookContext_, change, table, rowid);
        },
        this);
}

int Database::SchemaVersion() {
    auto& q = Query("PRAGMA user_version");
    q.Step();
    const int version = static_cast<int>(q.Int(0));
    q.Run();  // a statement left mid-way would hold this connection's read at this state
    return version;
}

void Database::Migrate() {
    const int from = SchemaVersion();
    if (from > static_cast<int>(kMigrations.size()))
        throw std::runtime_error("database: schema version " + std::to_string(from) +
                                 " is newer than this server knows");
    for (int v = from; v < static_cast<int>(kMigrations.size()); ++v) {
        Transaction([&] {
            Exec(kMigrations[v]);
            Exec("PRAGMA user_version=" + std::to_string(v + 1));
        });
    }
}

}  // namespace kelvara::devserver
