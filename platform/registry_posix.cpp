// Registry hives in SQLite.
//
// Each hive is one database:
//   keys(id, parent, name)            parent 0 is the hive's root
//   vals(key, name, type, data)       exact bytes, enumerated in insertion order
// Names use the NOCASE collation (ASCII letters compare without case).  A
// process keeps one connection per hive (reopened when the hive's path changes
// or after fork) with prepared statements; every write runs in one
// BEGIN IMMEDIATE transaction, the database is in WAL mode with a busy timeout.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/dynlib.h"
#include "platform/env.h"
#include "platform/registry.h"

struct RegKeyImpl {
  int hive;
  sqlite3_int64 id;  // 0: the hive's root
};

namespace {

constexpr int kUserHive = 0;
constexpr int kMachineHive = 1;
// One call waits this long at most for another process's write lock.
constexpr int kBusyTimeoutMs = 3000;

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    "  key INTEGER NOT NULL,"
    "  name TEXT NOT NULL COLLATE NOCASE,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key, name));";

enum StmtId {
  kBegin,
  kBeginRead,
  kCommit,
  kRollback,
  kFindChild,
  kInsertKey,
  kKeyExists,
  kGetValue,
  kSetValue,
  kDeleteValue,
  kHasChildren,
  kEnumChild,
  kEnumValue,
  kDeleteKeyValues,
  kDeleteKeyRow,
  kDeleteTreeValues,
  kDeleteTreeKeys,
  kStmtCount
};

const char* const kStmtSql[kStmtCount] = {
    "BEGIN IMMEDIATE",
    "BEGIN",
    "COMMIT",
    "ROLLBACK",
    "SELECT id FROM keys WHERE parent=?1 AND name=?2",
    "INSERT INTO keys(parent, name) VALUES(?1, ?2)",
    "SELECT 1 FROM keys WHERE id=?1",
    "SELECT type, data FROM vals WHERE key=?1 AND name=?2",
    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
    "ON CONFLICT(key, name) DO UPDATE SET type=excluded.type, data=excluded.data",
    "DELETE FROM vals WHERE key=?1 AND name=?2",
    "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1",
    "SELECT name FROM keys WHERE parent=?1 ORDER BY name LIMIT 1 OFFSET ?2",
    "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY rowid LIMIT 1 OFFSET ?2",
    "DELETE FROM vals WHERE key=?1",
    "DELETE FROM keys WHERE id=?1",
    "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent=t.id)"
    " DELETE FROM vals WHERE key IN t",
    // ?2 = 1: the start key itself goes too.
    "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent=t.id)"
    " DELETE FROM keys WHERE id IN (SELECT id FROM t WHERE ?2 OR id<>?1)",
};

struct Hive {
  std::mutex mu;
  std::string path;
  sqlite3* db = nullptr;
  pid_t pid = 0;
  bool writable = false;
  sqlite3_stmt* stmts[kStmtCount] = {};

  void Close() {
    if (!db) return;
    if (pid == getpid()) {
      for (auto*& s : stmts) {
        sqlite3_finalize(s);
        s = nullptr;
      }
      sqlite3_close_v2(db);
    } else {
      // Inherited across fork: the connection belongs to the parent; leave it be.
      for (auto*& s : stmts) s = nullptr;
    }
    db = nullptr;
    path.clear();
  }
};

Hive g_hives[2];

std::mutex g_handlesMu;
std::unordered_set<RegKeyImpl*> g_handles;

// The machine hive of the install folder that holds this library
// (<install>/Common/lstplatform.so): <install>/machine-hive.db when that file
// exists, else the system-wide one.  Looked up once.
const std::string& InstalledMachineHive() {
  static const std::string path = [] {
    std::string common = lst::ModuleFolderOf(reinterpret_cast<const void*>(&InstalledMachineHive));
    size_t slash = common.rfind('/');
    if (slash != std::string::npos && common.compare(slash + 1, std::string::npos, "Common") == 0) {
      std::string hive = common.substr(0, slash) + "/machine-hive.db";
      if (lst::FileExists(hive)) return hive;
    }
    return std::string("/etc/listara/machine-hive.db");
  }();
  return path;
}

std::string HivePath(int hive) {
  if (hive == kUserHive) return lst::JoinPath(lst::UserProfileDir(), ".listara/user-hive.db");
  const char* env = std::getenv("LISTARA_MACHINE_HIVE");
  return (env && *env) ? std::string(env) : InstalledMachineHive();
}

std::string ParentDir(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

LONG ReadError(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_TIMEOUT;
    default:
      return ERROR_READ_FAULT;
  }
}

LONG WriteError(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_NOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_TIMEOUT;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_WRITE_FAULT;
  }
}

// "file:" URI of a path opened as immutable (a read-only hive in a folder where
// SQLite cannot make its side files).
std::string ImmutableUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

// Opens a connection and prepares every statement.
int Connect(Hive& h, const std::string& path, int index, bool writable, bool immutable) {
  int flags = writable ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
  if (immutable) flags |= SQLITE_OPEN_URI;
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(immutable ? ImmutableUri(path).c_str() : path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    return rc;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (writable) {
    // The machine hive keeps a rollback journal: it must stay readable where
    // SQLite cannot create the side files of WAL mode.
    // Changing the journal mode does not wait for a busy database: retry.
    const char* mode = index == kUserHive ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                          : "PRAGMA journal_mode=DELETE;";
    for (int waited = 0;; waited += 2) {
      rc = sqlite3_exec(db, mode, nullptr, nullptr, nullptr);
      if ((rc & 0xFF) != SQLITE_BUSY || waited >= kBusyTimeoutMs) break;
      usleep(2000);
    }
    // Under the write lock: a reader turning writer could meet a stale snapshot.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
      sqlite3_close_v2(db);
      return rc;
    }
  }
  h.db = db;
  h.path = path;
  h.pid = getpid();
  h.writable = writable;
  for (int i = 0; i < kStmtCount; ++i) {
    rc = sqlite3_prepare_v3(db, kStmtSql[i], -1, SQLITE_PREPARE_PERSISTENT, &h.stmts[i], nullptr);
    if (rc != SQLITE_OK) {
      h.Close();
      return rc;
    }
  }
  return SQLITE_OK;
}

// Opens (or reuses) the hive's connection.
LONG OpenHive(Hive& h, int index, bool forWrite) {
  std::string want = HivePath(index);
  if (h.db && (h.path != want || h.pid != getpid())) h.Close();
  if (!h.db) {
    bool exists = lst::FileExists(want);
    if (!exists) {
      if (!forWrite) return ERROR_FILE_NOT_FOUND;
      if (!lst::MakeDirs(ParentDir(want), index == kUserHive ? 0700 : 0755))
        return ERROR_ACCESS_DENIED;
      // The user's settings are the user's alone (SQLite gives its side files the same mode).
      int fd = open(want.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, index == kUserHive ? 0600 : 0644);
      if (fd < 0) return ERROR_ACCESS_DENIED;
      close(fd);
    }
    bool writable = !exists || access(want.c_str(), W_OK) == 0;
    int rc = Connect(h, want, index, writable, false);
    if (rc != SQLITE_OK && !writable) rc = Connect(h, want, index, false, true);
    if (rc != SQLITE_OK) {
      // A read-only file without our tables reads as an empty hive.
      if (!writable && (rc & 0xFF) == SQLITE_ERROR) return ERROR_FILE_NOT_FOUND;
      return forWrite ? WriteError(rc) : ReadError(rc);
    }
  }
  if (forWrite && !h.writable) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// Holds a hive's lock and its open connection for one call.
class HiveUse {
 public:
  HiveUse(int index, bool forWrite) : index_(index), h_(g_hives[index]), lock_(h_.mu) {
    error_ = OpenHive(h_, index, forWrite);
  }
  LONG error() const { return error_; }
  // Turns a read use into a write use (creating the hive file if needed).
  LONG ForWrite() { return error_ = OpenHive(h_, index_, true); }
  Hive& hive() { return h_; }
  sqlite3_stmt* stmt(StmtId id) { return h_.stmts[id]; }

 private:
  int index_;
  Hive& h_;
  std::lock_guard<std::mutex> lock_;
  LONG error_;
};

// Binds and resets a prepared statement for one use.
class Query {
 public:
  explicit Query(sqlite3_stmt* s) : s_(s) {}
  ~Query() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Query& Int(int i, sqlite3_int64 v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  Query& Text(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.data() ? v.data() : "", static_cast<int>(v.size()), SQLITE_STATIC);
    return *this;
  }
  Query& Blob(int i, const void* p, size_t n) {
    if (n == 0)
      sqlite3_bind_zeroblob(s_, i, 0);
    else
      sqlite3_bind_blob(s_, i, p, static_cast<int>(n), SQLITE_STATIC);
    return *this;
  }
  int Step() { return sqlite3_step(s_); }
  sqlite3_int64 ColInt(int i) { return sqlite3_column_int64(s_, i); }
  std::string_view ColText(int i) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    return p ? std::string_view(p, sqlite3_column_bytes(s_, i)) : std::string_view();
  }
  std::string_view ColBlob(int i) {
    const char* p = static_cast<const char*>(sqlite3_column_blob(s_, i));
    return p ? std::string_view(p, sqlite3_column_bytes(s_, i)) : std::string_view();
  }

 private:
  sqlite3_stmt* s_;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back unless committed.
class Transaction {
 public:
  explicit Transaction(HiveUse& use) : use_(use) { rc_ = Query(use_.stmt(kBegin)).Step(); }
  ~Transaction() {
    if (rc_ == SQLITE_DONE && !done_) Query(use_.stmt(kRollback)).Step();
  }
  LONG error() const { return rc_ == SQLITE_DONE ? ERROR_SUCCESS : WriteError(rc_); }
  LONG Commit() {
    int rc = Query(use_.stmt(kCommit)).Step();
    if (rc != SQLITE_DONE) return WriteError(rc);
    done_ = true;
    return ERROR_SUCCESS;
  }

 private:
  HiveUse& use_;
  int rc_;
  bool done_ = false;
};

// One snapshot, and one round of file locking, for the statements of a read
// (outside a write transaction).
class ReadTransaction {
 public:
  explicit ReadTransaction(HiveUse& use) : use_(use) {
    open_ = sqlite3_get_autocommit(use_.hive().db) != 0 &&
            Query(use_.stmt(kBeginRead)).Step() == SQLITE_DONE;
  }
  ~ReadTransaction() {
    if (open_ && Query(use_.stmt(kCommit)).Step() != SQLITE_DONE)
      Query(use_.stmt(kRollback)).Step();
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  HiveUse& use_;
  bool open_ = false;
};

bool IsRoot(HKEY key, int* hive) {
  if (key == HKEY_CURRENT_USER) {
    *hive = kUserHive;
    return true;
  }
  if (key == HKEY_LOCAL_MACHINE) {
    *hive = kMachineHive;
    return true;
  }
  return false;
}

// The hive and key id of a handle; false for an unknown handle.
bool Unpack(HKEY key, int* hive, sqlite3_int64* id) {
  if (IsRoot(key, hive)) {
    *id = 0;
    return true;
  }
  std::lock_guard<std::mutex> lock(g_handlesMu);
  if (!key || !g_handles.count(key)) return false;
  *hive = key->hive;
  *id = key->id;
  return true;
}

HKEY NewHandle(int hive, sqlite3_int64 id) {
  auto* k = new RegKeyImpl{hive, id};
  std::lock_guard<std::mutex> lock(g_handlesMu);
  g_handles.insert(k);
  return k;
}

bool KeyExists(HiveUse& use, sqlite3_int64 id) {
  if (id == 0) return true;
  return Query(use.stmt(kKeyExists)).Int(1, id).Step() == SQLITE_ROW;
}

// Error for a failed lookup below `id`: the key itself may have been deleted.
LONG Missing(HiveUse& use, sqlite3_int64 id) {
  return KeyExists(use, id) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

std::vector<std::string_view> SplitPath(const char* sub) {
  std::vector<std::string_view> parts;
  if (!sub) return parts;
  std::string_view s(sub);
  size_t i = 0;
  while (i <= s.size()) {
    size_t j = s.find('\\', i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) parts.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// Walks the path below `base`; creates missing keys when `create` (inside a transaction).
LONG Resolve(HiveUse& use, sqlite3_int64 base, const char* sub, bool create, sqlite3_int64* id,
             bool* created) {
  if (!KeyExists(use, base)) return ERROR_KEY_DELETED;
  sqlite3_int64 cur = base;
  for (std::string_view part : SplitPath(sub)) {
    Query find(use.stmt(kFindChild));
    find.Int(1, cur).Text(2, part);
    int rc = find.Step();
    if (rc == SQLITE_ROW) {
      cur = find.ColInt(0);
      continue;
    }
    if (rc != SQLITE_DONE) return create ? WriteError(rc) : ReadError(rc);
    if (!create) return ERROR_FILE_NOT_FOUND;
    Query insert(use.stmt(kInsertKey));
    rc = insert.Int(1, cur).Text(2, part).Step();
    if (rc != SQLITE_DONE) return WriteError(rc);
    cur = sqlite3_last_insert_rowid(use.hive().db);
    if (created) *created = true;
  }
  *id = cur;
  return ERROR_SUCCESS;
}

std::string_view NameOf(const char* name) {
  return name ? std::string_view(name) : std::string_view();
}

// Copies a stored value to the caller's buffers with RegQueryValueEx rules.
LONG CopyValue(DWORD storedType, std::string_view bytes, DWORD* type, BYTE* data, DWORD* size) {
  if (type) *type = storedType;
  DWORD len = static_cast<DWORD>(bytes.size());
  if (!data) {
    if (size) *size = len;
    return ERROR_SUCCESS;
  }
  if (*size < len) {
    *size = len;
    return ERROR_MORE_DATA;
  }
  if (len) std::memcpy(data, bytes.data(), len);
  *size = len;
  return ERROR_SUCCESS;
}

// Every value at and below the key, every key below it, and the key itself when asked.
LONG DeleteSubtree(HiveUse& use, sqlite3_int64 id, bool includeSelf) {
  int rc = Query(use.stmt(kDeleteTreeValues)).Int(1, id).Step();
  if (rc == SQLITE_DONE)
    rc = Query(use.stmt(kDeleteTreeKeys)).Int(1, id).Int(2, includeSelf).Step();
  return rc == SQLITE_DONE ? ERROR_SUCCESS : WriteError(rc);
}

}  // namespace

LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  int hive;
  sqlite3_int64 base;
  if (!Unpack(root, &hive, &base)) return ERROR_INVALID_HANDLE;
  HiveUse use(hive, false);
  if (use.error()) return use.error();
  sqlite3_int64 id;
  LONG err;
  {
    ReadTransaction tx(use);
    err = Resolve(use, base, subKey, false, &id, nullptr);
  }
  if (err) return err;
  *result = NewHandle(hive, id);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY root, const char* subKey, DWORD, const char*, DWORD, REGSAM, void*,
                    HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  int hive;
  sqlite3_int64 base;
  if (!Unpack(root, &hive, &base)) return ERROR_INVALID_HANDLE;
  sqlite3_int64 id = 0;
  bool created = false;
  {
    // Most keys exist already: look first without taking the write lock.
    HiveUse use(hive, false);
    LONG err = use.error();
    if (!err) err = Resolve(use, base, subKey, false, &id, nullptr);
    if (err == ERROR_FILE_NOT_FOUND) {
      if ((err = use.ForWrite())) return err;
      Transaction tx(use);
      if ((err = tx.error())) return err;
      if ((err = Resolve(use, base, subKey, true, &id, &created))) return err;
      if ((err = tx.Commit())) return err;
    } else if (err) {
      return err;
    }
  }
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(hive, id);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  int hive;
  if (IsRoot(key, &hive)) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> lock(g_handlesMu);
  if (!key || !g_handles.erase(key)) return ERROR_INVALID_HANDLE;
  delete key;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (data && !size) return ERROR_INVALID_PARAMETER;
  int hive;
  sqlite3_int64 id;
  if (!Unpack(key, &hive, &id)) return ERROR_INVALID_HANDLE;
  HiveUse use(hive, false);
  if (use.error()) return use.error();
  ReadTransaction tx(use);
  Query q(use.stmt(kGetValue));
  int rc = q.Int(1, id).Text(2, NameOf(name)).Step();
  if (rc == SQLITE_ROW)
    return CopyValue(static_cast<DWORD>(q.ColInt(0)), q.ColBlob(1), type, data, size);
  if (rc != SQLITE_DONE) return ReadError(rc);
  return Missing(use, id);
}

namespace {
// Runs body(use, keyId) inside one write transaction on the key's hive and commits
// when it succeeds.
template <typename Body>
LONG InWriteTransaction(HKEY key, Body body) {
  int hive;
  sqlite3_int64 id;
  if (!Unpack(key, &hive, &id)) return ERROR_INVALID_HANDLE;
  HiveUse use(hive, true);
  if (use.error()) return use.error();
  Transaction tx(use);
  if (LONG err = tx.error()) return err;
  if (LONG err = body(use, id)) return err;
  return tx.Commit();
}
}  // namespace

LONG RegSetValueEx(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  return InWriteTransaction(key, [&](HiveUse& use, sqlite3_int64 id) -> LONG {
    if (!KeyExists(use, id)) return ERROR_KEY_DELETED;
    int rc = Query(use.stmt(kSetValue))
                 .Int(1, id)
                 .Text(2, NameOf(name))
                 .Int(3, type)
                 .Blob(4, data, size)
                 .Step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : WriteError(rc);
  });
}

LONG RegDeleteValue(HKEY key, const char* name) {
  return InWriteTransaction(key, [&](HiveUse& use, sqlite3_int64 id) -> LONG {
    int rc = Query(use.stmt(kDeleteValue)).Int(1, id).Text(2, NameOf(name)).Step();
    if (rc != SQLITE_DONE) return WriteError(rc);
    if (sqlite3_changes(use.hive().db) == 0) return Missing(use, id);
    return ERROR_SUCCESS;
  });
}

LONG RegDeleteKey(HKEY root, const char* subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  return InWriteTransaction(root, [&](HiveUse& use, sqlite3_int64 base) -> LONG {
    sqlite3_int64 id;
    if (LONG err = Resolve(use, base, subKey, false, &id, nullptr)) return err;
    if (id == 0) return ERROR_ACCESS_DENIED;
    if (Query(use.stmt(kHasChildren)).Int(1, id).Step() == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    int rc = Query(use.stmt(kDeleteKeyValues)).Int(1, id).Step();
    if (rc == SQLITE_DONE) rc = Query(use.stmt(kDeleteKeyRow)).Int(1, id).Step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : WriteError(rc);
  });
}

LONG RegDeleteTree(HKEY root, const char* subKey) {
  return InWriteTransaction(root, [&](HiveUse& use, sqlite3_int64 base) -> LONG {
    sqlite3_int64 id;
    if (LONG err = Resolve(use, base, subKey, false, &id, nullptr)) return err;
    // No sub-key named: the key stays, everything in it goes.
    return DeleteSubtree(use, id, id != base);
  });
}

LONG RegReplaceKeyValues(HKEY root, const char* subKey,
                         const std::vector<RegBatchValue>& values) {
  return InWriteTransaction(root, [&](HiveUse& use, sqlite3_int64 base) -> LONG {
    sqlite3_int64 id;
    bool created = false;
    if (LONG err = Resolve(use, base, subKey, true, &id, &created)) return err;
    if (id == 0) return ERROR_ACCESS_DENIED;
    if (LONG err = DeleteSubtree(use, id, false)) return err;
    for (const RegBatchValue& v : values) {
      int rc = Query(use.stmt(kSetValue))
                   .Int(1, id)
                   .Text(2, NameOf(v.name.c_str()))
                   .Int(3, v.type)
                   .Blob(4, v.data.data(), v.data.size())
                   .Step();
      if (rc != SQLITE_DONE) return WriteError(rc);
    }
    return ERROR_SUCCESS;
  });
}

namespace {

// Row `index` of an enumeration: copies its name (column 0), then `rest` does the others.
template <typename Rest>
LONG EnumAt(HKEY key, StmtId stmt, DWORD index, char* name, DWORD* nameSize, Rest rest) {
  int hive;
  sqlite3_int64 id;
  if (!Unpack(key, &hive, &id)) return ERROR_INVALID_HANDLE;
  HiveUse use(hive, false);
  if (use.error()) return use.error() == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : use.error();
  Query q(use.stmt(stmt));
  int rc = q.Int(1, id).Int(2, index).Step();
  if (rc == SQLITE_DONE) return KeyExists(use, id) ? ERROR_NO_MORE_ITEMS : ERROR_KEY_DELETED;
  if (rc != SQLITE_ROW) return ReadError(rc);
  std::string_view n = q.ColText(0);
  if (*nameSize <= n.size()) return ERROR_MORE_DATA;
  std::memcpy(name, n.data(), n.size());
  name[n.size()] = 0;
  *nameSize = static_cast<DWORD>(n.size());
  return rest(q);
}

}  // namespace

LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, char* cls,
                  DWORD* clsSize, void*) {
  if (!name || !nameSize) return ERROR_INVALID_PARAMETER;
  return EnumAt(key, kEnumChild, index, name, nameSize, [&](Query&) {
    if (cls && clsSize && *clsSize) cls[0] = 0;
    if (clsSize) *clsSize = 0;
    return static_cast<LONG>(ERROR_SUCCESS);
  });
}

LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD*, DWORD* type,
                  BYTE* data, DWORD* dataSize) {
  if (!name || !nameSize || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  return EnumAt(key, kEnumValue, index, name, nameSize, [&](Query& q) {
    return CopyValue(static_cast<DWORD>(q.ColInt(1)), q.ColBlob(2), type, data, dataSize);
  });
}

namespace lst::registry {

void ResetHives() {
  for (Hive& h : g_hives) {
    std::lock_guard<std::mutex> lock(h.mu);
    h.Close();
  }
}

}  // namespace lst::registry
