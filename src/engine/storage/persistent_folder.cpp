/*
 * Chooses the folder for persistent data and reads, replaces, lists and deletes whole files in it
 * or elsewhere. WriteAllAtomic fills a uniquely named temporary beside the target and renames it
 * into place. The process id in that name lets the two cleanup functions tell a leftover from a
 * write still in progress. Failures to create, write or delete are logged here and returned as
 * false.
 */
#include "engine/storage/persistent_folder.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/services/log.h"

namespace fs = std::filesystem;

namespace engine {

namespace {
fs::path& Override() {
    // Never destroyed: the settings store may still save at exit, after other statics are gone.
    static fs::path* p = new fs::path;
    return *p;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // Without HOME the account database is asked for the current user's folder; the current
    // directory is the last resort.
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}
}  // namespace

fs::path PersistentFolder::FromEnvironment() {
    // An empty variable counts as unset, because Env returns an empty string for both.
    if (std::string d = Env("KELVARA_DATA_DIR"); !d.empty()) return d;
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    if (std::string x = Env("XDG_DATA_HOME"); !x.empty() && x.front() == '/') return fs::path(x) / "kelvara";
    return fs::path(HomeFolder()) / ".local" / "share" / "kelvara";
}

void PersistentFolder::SetPath(fs::path path) {
    Override() = std::move(path);
}

fs::path PersistentFolder::Path() {
    fs::path p = Override().empty() ? FromEnvironment() : Override();
    // A failure is logged there and the path is returned regardless, so callers meet it at their
    // first file access.
    files::CreateDirectories(p);
    return p;
}

namespace files {

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::string> ReadAllText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // Copying nothing from an empty file sets the fail bit on ss, not on in, so an empty file
    // gives an empty string, not none.
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

std::optional<std::vector<uint8_t>> ReadAllBytes(const fs::path& path) {
    auto text = ReadAllText(path);
    if (!text) return std::nullopt;
    return std::vector<uint8_t>(text->begin(), text->end());
}

bool CreateDirectories(const fs::path& path) {
    // The parent of a bare file name is empty and means the current directory, so there is nothing
    // to create.
    if (path.empty()) return true;
    std::error_code ec;
    fs::create_directories(path, ec);
    // An error is forgiven if the folder is there after all, for instance because another process
    // made it meanwhile.
    if (ec && !fs::is_directory(path)) {
        Log::Error("Cannot create the folder " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

namespace {
bool WriteFully(int fd, const char* data, size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked: if it takes 6 of 10, data moves on by 6 and the
        // loop runs again for 4. EINTR means a signal came before anything was written, so the
        // call is repeated.
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const fs::path& folder) {
    // Makes the rename itself durable; failure here leaves a valid file either way.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

bool WriteAllAtomic(const fs::path& path, std::string_view data) {
    fs::path folder = path.parent_path();
    if (!CreateDirectories(folder)) return false;
    static std::atomic<unsigned> counter{0};
    fs::path tmp = path;
    // The process id and the counter keep two writers of one target, in other processes or
    // threads, from sharing a temporary. TemporaryWriter parses this shape, so the two must change
    // together.
    tmp += ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
    auto fail = [&](const char* step) {
        // Saved first, because building the message and unlinking can change errno.
        int err = errno;
        Log::Error("Cannot write " + path.string() + " (" + step + "): " + std::strerror(err));
        ::unlink(tmp.c_str());
        return false;
    };
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    if (!WriteFully(fd, data.data(), data.size())) {
        ::close(fd);
        return fail("write");
    }
    // This must come before the rename; otherwise a power loss could leave the target's name on a
    // file whose data never reached the disk.
    if (::fsync(fd) != 0) {
        ::close(fd);
        return fail("fsync");
    }
    if (::close(fd) != 0) return fail("close");
    // rename replaces the target in one step only within one file system, which is why the
    // temporary sits in the same folder.
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("rename");
    SyncFolder(folder);
    return true;
}

bool WriteAllAtomic(const fs::path& path, const std::vector<uint8_t>& data) {
    return WriteAllAtomic(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

namespace {
// The writer's process id when `name` is a temporary of ours: "<target>.tmp.<pid>.<n>" (whole
// files) or "<target>.tmp-<pid>-<n>" (save files); 0 otherwise.
long TemporaryWriter(std::string_view name, std::string_view target = {}) {
    // For a.txt.tmp.120.3 the first marker is found at 5 and the rest is 120.3, which splits at
    // the dot into 120 and 3, so 120 is returned.
    for (std::string_view marker : {std::string_view(".tmp."), std::string_view(".tmp-")}) {
        // The last marker is the one that counts, since the target's own name may contain the same
        // text.
        const size_t at = name.rfind(marker);
        if (at == std::string_view::npos || at == 0) continue;
        if (!target.empty() && name.substr(0, at) != target) continue;
        std::string_view rest = name.substr(at + marker.size());
        const char separator = marker.back();
        const size_t split = rest.find(separator);
        auto digits = [](std::string_view d) {
            return !d.empty() && std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        // The part after the separator must be digits as well, so a name ending in .tmp.120.3.bak
        // is not taken for a temporary.
        if (split == std::string_view::npos || !digits(rest.substr(0, split)) ||
            !digits(rest.substr(split + 1)))
            continue;
        return std::strtol(std::string(rest.substr(0, split)).c_str(), nullptr, 10);
    }
    return 0;
}

bool WriterAlive(long pid) {
    // Signal 0 delivers nothing and only tests whether the process exists; EPERM means it exists
    // but belongs to another user.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// Keeps a temporary while its writer may still be at work.
void RemoveIfStale(const fs::path& file, long pid) {
    // Zero marks a name that is not a temporary, so ordinary files stay. This process counts as
    // alive too, which protects its own writes in progress.
    if (pid <= 0 || WriterAlive(pid)) return;
    std::error_code ec;
    if (fs::remove(file, ec)) Log::Info("Removed the unfinished temporary file " + file.string());
}
}  // namespace

void RemoveStaleTemporaries(const fs::path& path) {
    const std::string target = path.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(path.parent_path().empty() ? "." : path.parent_path(), ec), end;
         !ec && it != end; it.increment(ec))
        RemoveIfStale(it->path(), TemporaryWriter(it->path().filename().string(), target));
}

void RemoveStaleTemporariesBelow(const fs::path& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code type;
        // A folder with a matching name is left alone.
        if (!it->is_regular_file(type)) continue;
        RemoveIfStale(it->path(), TemporaryWriter(it->path().filename().string()));
    }
}

bool Delete(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) {
        Log::Error("Cannot delete " + path.string() + ": " + ec.message());
        return false;
    }
    return true;
}

std::vector<std::string> List(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace files
}  // namespace engine
