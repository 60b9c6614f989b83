// Loaded by LD_PRELOAD into a program under test: counts the calls that change
// files below ROZO_KILL_ROOT (renames, removals, directories, writes, flushes;
// the log files and package downloads left out) and kills the process with
// SIGKILL at the ROZO_KILL_AT-th, before or after it (ROZO_KILL_WHEN). With
// ROZO_KILL_TRACE set, appends one line per counted call to that file.
#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<long> counted{0};

const char* root() {
    static const char* value = getenv("ROZO_KILL_ROOT");
    return value;
}

std::string absolute(int dirfd, const char* path) {
    if (!path)
        return {};
    if (path[0] == '/')
        return path;
    char base[4096] = {};
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base - 1))
            return path;
    } else {
        const std::string link = "/proc/self/fd/" + std::to_string(dirfd);
        if (readlink(link.c_str(), base, sizeof base - 1) < 0)
            return path;
    }
    return std::string(base) + "/" + path;
}

std::string of_descriptor(int fd) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (readlink(link.c_str(), target, sizeof target - 1) < 0)
        return {};
    return target;
}

bool ends_with(const std::string& text, const char* tail) {
    const size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

bool watched(const std::string& path) {
    const char* base = root();
    if (!base || path.compare(0, strlen(base), base) != 0)
        return false;
    return !ends_with(path, ".log") && !ends_with(path, ".part");
}

// Counts one call on `path`; gives whether to kill after it.
bool count(const char* call, const std::string& path) {
    if (!watched(path))
        return false;
    const long number = ++counted;
    if (const char* trace = getenv("ROZO_KILL_TRACE")) {
        if (FILE* file = fopen(trace, "a")) {
            fprintf(file, "%ld %s %s\n", number, call, path.c_str() + strlen(root()));
            fclose(file);
        }
    }
    const char* at = getenv("ROZO_KILL_AT");
    if (!at || atol(at) != number)
        return false;
    const char* when = getenv("ROZO_KILL_WHEN");
    if (when && strcmp(when, "after") == 0)
        return true;
    raise(SIGKILL);
    return false;
}

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void after(bool kill) {
    if (kill)
        raise(SIGKILL);
}

} // namespace

extern "C" {

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    const bool kill = count("rename", absolute(AT_FDCWD, from));
    const int result = real(from, to);
    after(kill);
    return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    const bool kill = count("rename", absolute(from_dir, from));
    const int result = real(from_dir, from, to_dir, to);
    after(kill);
    return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const bool kill = count("rename", absolute(from_dir, from));
    const int result = real(from_dir, from, to_dir, to, flags);
    after(kill);
    return result;
}

int unlink(const char* path) {
    static auto real = next<int (*)(const char*)>("unlink");
    const bool kill = count("unlink", absolute(AT_FDCWD, path));
    const int result = real(path);
    after(kill);
    return result;
}

int unlinkat(int dir, const char* path, int flags) {
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    const bool kill = count("unlink", absolute(dir, path));
    const int result = real(dir, path, flags);
    after(kill);
    return result;
}

int rmdir(const char* path) {
    static auto real = next<int (*)(const char*)>("rmdir");
    const bool kill = count("rmdir", absolute(AT_FDCWD, path));
    const int result = real(path);
    after(kill);
    return result;
}

int mkdir(const char* path, mode_t mode) {
    static auto real = next<int (*)(const char*, mode_t)>("mkdir");
    const bool kill = count("mkdir", absolute(AT_FDCWD, path));
    const int result = real(path, mode);
    after(kill);
    return result;
}

ssize_t write(int fd, const void* data, size_t size) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    // Standard streams and sockets are no files of the installation.
    const bool kill = fd > 2 && count("write", of_descriptor(fd));
    const ssize_t result = real(fd, data, size);
    after(kill);
    return result;
}

int syncfs(int fd) {
    static auto real = next<int (*)(int)>("syncfs");
    const bool kill = count("syncfs", of_descriptor(fd));
    const int result = real(fd);
    after(kill);
    return result;
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    const bool kill = count("fsync", of_descriptor(fd));
    const int result = real(fd);
    after(kill);
    return result;
}
}
