#pragma once
// A thin SQLite layer for the reference server: a connection in WAL mode, prepared
// statements cached by their text, and the schema migrated forward when the writing
// connection opens. Reading connections see the writer's commits and never write.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvara::devserver {

class Statement {
public:
    explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, static_cast<int64_t>(value)); }
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::string_view value);
    Statement& Bind(int index, const char* value) { return Bind(index, std::string_view(value)); }
    Statement& Bind(int index, const std::string& value) { return Bind(index, std::string_view(value)); }
    Statement& Bind(int index, std::nullopt_t);
    Statement& Bind(int index, const std::optional<std::string>& value);

    // Steps once; true while a row is available. Throws on an error.
    bool Step();
    void Run();  // steps to completion

    int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    std::string_view TextView(int column) const;  // valid until the statement steps or resets
    bool IsNull(int column) const;
    std::optional<std::string> OptText(int column) const;

private:
    friend class Database;
    sqlite3_stmt* stmt_;
    bool handedOut_ = false;  // since the connection last finished its statements
};

class Database {
public:
    enum class Access { ReadWrite, ReadOnly };
    // Opens (creating when needed) the file and brings its schema up to date; a read-only
    // connection opens a database the writer has already set up.
    explicit Database(const std::string& path, Access access = Access::ReadWrite);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void Exec(const std::string& sql);
    // A reset statement from the cache; valid until the next Query of the same text finishes.
    Statement& Query(std::string_view sql);
    int64_t LastInsertId() const;
    int Changes() const;
    int SchemaVersion();

    // Called on the connection's thread for each row that a statement of this connection adds,
    // changes or removes in a table with row ids, while the statement runs (it must not use the
    // connection). Rows that triggers or foreign key actions change may not be reported.
    enum class RowChange { Added, Changed, Removed };
    using RowHook = void (*)(void* context, RowChange change, const char* table, int64_t rowid);
    void OnRowChange(RowHook hook, void* context);

    // Runs work inside one write transaction; rolls back when it throws. Inside a batch, the
    // work is a savepoint of the batch's transaction instead, and is kept when the batch commits.
    template <typename Fn>
    auto Transaction(Fn&& work) {
        FinishStatements();  // a read left open would keep a restarting checkpoint waiting on us
        if (batch_) return Savepoint(std::forward<Fn>(work));
        std::lock_guard gate(writeGate_);
        Begin("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                End("COMMIT");
            } else {
                auto result = work();
                End("COMMIT");
                return result;
            }
        } catch (...) {
            End("ROLLBACK");
            throw;
        }
    }

    // One write transaction for several changes, so they share a commit: BeginBatch opens it,
    // CommitBatch commits it (rolling back when the commit fails), RollbackBatch drops it.
    void BeginBatch();
    void CommitBatch();
    void RollbackBatch();
    // False once SQLite has rolled back the open transaction by itself (after some I/O errors).
    bool InTransaction() const;

    // A read transaction: every query until End sees the same committed state.
    void Begin(const char* sql = "BEGIN");
    // Ends the transaction (COMMIT or ROLLBACK) after finishing the statements left mid-way.
    void End(const char* sql);
    // Finishes statements left mid-way: in WAL mode a statement that was stepped and not reset
    // keeps its read open, and the connection would go on seeing that older state.
    void FinishStatements();

private:
    struct Checkpointer;
    template <typename Fn>
    auto Savepoint(Fn&& work) {
        Query("SAVEPOINT change").Run();
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                Query("RELEASE change").Run();
            } else {
                auto result = work();
                Query("RELEASE change").Run();
                return result;
            }
        } catch (...) {
            FinishStatements();
            if (InTransaction()) {
                Query("ROLLBACK TO change").Run();
                Query("RELEASE change").Run();
            }
            throw;
        }
    }
    void Migrate();
    sqlite3* db_ = nullptr;
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> cache_;
    std::vector<Statement*> handedOut_;  // the statements FinishStatements has to look at
    std::mutex writeGate_;  // held by a transaction, and by a checkpoint that restarts the log
    std::unique_lock<std::mutex> batch_;  // the gate, while a batch is open
    std::unique_ptr<Checkpointer> checkpointer_;  // the writing connection's
    RowHook rowHook_ = nullptr;
    void* rowHookContext_ = nullptr;
};

}  // namespace kelvara::devserver
