/*
 * Counts heap calls and lock calls made by the calling thread between arm and disarm. It does this
 * by defining the malloc family and four pthread lock functions; each bumps a thread-local counter
 * and then forwards to the C library's internal entry point. When VELLUMET_PROBE_COUNTS is 0, none
 * of these are defined and the counters stay at zero. Separately, runWithoutSystemCalls forks a
 * child, installs a seccomp filter in it and runs the function there. The result comes back over a
 * pipe, and the parent judges the outcome from the child's exit status.
 */
#include "AudioThreadProbe.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <csignal>

extern "C"
{
// These internal entry points let the overrides below reach the C library's allocator without
// calling themselves again.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

// The C library's own names for the lock functions, reached without going
// back through the definitions below.
int realMutexLock (pthread_mutex_t*);
int realMutexTryLock (pthread_mutex_t*);
int realRdLock (pthread_rwlock_t*);
int realWrLock (pthread_rwlock_t*);
// .symver binds each real* name to the library's own lock symbol, so realMutexLock reaches the C
// library and not the pthread_mutex_lock defined below.
__asm__ (".symver realMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");
__asm__ (".symver realMutexTryLock, __pthread_mutex_trylock@GLIBC_2.2.5");
__asm__ (".symver realRdLock, __pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__ (".symver realWrLock, __pthread_rwlock_wrlock@GLIBC_2.2.5");
}

namespace
{
// The flag and counters are thread_local, so while armed only the arming thread's calls are
// counted and other threads' calls change nothing.
thread_local bool armed = false;
thread_local long allocations = 0;
thread_local long locks = 0;

[[maybe_unused]] inline void countAllocation() noexcept
{
    if (armed)
        ++allocations;
}

[[maybe_unused]] inline void countLock() noexcept
{
    if (armed)
        ++locks;
}

} // namespace

#if VELLUMET_PROBE_COUNTS
extern "C"
{
void* malloc (size_t n)
{
    countAllocation();
    return __libc_malloc (n);
}

void* calloc (size_t count, size_t n)
{
    countAllocation();
    return __libc_calloc (count, n);
}

void* realloc (void* p, size_t n)
{
    countAllocation();
    return __libc_realloc (p, n);
}

void free (void* p)
{
    // free(nullptr) does nothing, so it is not counted.
    if (p != nullptr)
        countAllocation();
    __libc_free (p);
}

void* memalign (size_t alignment, size_t n)
{
    countAllocation();
    return __libc_memalign (alignment, n);
}

void* aligned_alloc (size_t alignment, size_t n)
{
    countAllocation();
    return __libc_memalign (alignment, n);
}

int posix_memalign (void** out, size_t alignment, size_t n)
{
    // The call is counted even when the allocation fails.
    countAllocation();
    void* p = __libc_memalign (alignment, n);
    // posix_memalign reports failure by its return value, and *out is left untouched.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

int pthread_mutex_lock (pthread_mutex_t* m)
{
    countLock();
    return realMutexLock (m);
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    countLock();
    return realMutexTryLock (m);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    countLock();
    return realRdLock (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    countLock();
    return realWrLock (l);
}
}
#endif

namespace probe
{
void arm()
{
    // The counters are zeroed before armed is set, so a previous run's counts never carry into
    // this one.
    allocations = 0;
    locks = 0;
    armed = true;
}

Counts disarm()
{
    // Clearing armed before reading the counters stops any later call from being counted; the
    // counts are kept until the next arm.
    armed = false;
    return { allocations, locks };
}

namespace
{
// Kills the process on any system call but read, write and exit.
bool forbidSystemCalls()
{
#if defined(__x86_64__)
    // The filter kills any architecture other than x86_64, then loads the call number. The jump
    // offsets all land on the final ALLOW: read jumps 4, skipping three jumps and the KILL, and
    // exit_group jumps 1, skipping only the KILL. Any other number falls through to KILL.
    sock_filter filter[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_read, 4, 0),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 3, 0),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_exit, 2, 0),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, __NR_exit_group, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program { (unsigned short) (sizeof filter / sizeof filter[0]), filter };
    // PR_SET_NO_NEW_PRIVS must succeed first so that an unprivileged process may install the
    // filter.
    return prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
    // On other architectures this returns false, so the child exits with 3 and the caller gets
    // unavailable.
    return false;
#endif
}
} // namespace

SyscallVerdict runWithoutSystemCalls (const std::function<long()>& fn, long& result)
{
    int fds[2];
    // After fork the two processes no longer share memory, so the pipe is how the child's value
    // reaches the parent.
    if (pipe (fds) != 0)
        return SyscallVerdict::unavailable;

    const pid_t pid = fork();
    if (pid < 0)
        return SyscallVerdict::unavailable;

    if (pid == 0)
    {
        close (fds[0]);
        // Exit code 3 marks a filter that could not be installed, which is not a forbidden call.
        if (! forbidSystemCalls())
            _exit (3);

        // fn runs under the filter; any other system call kills the child before it writes
        // anything.
        const long value = fn();
        [[maybe_unused]] const auto written = write (fds[1], &value, sizeof value);
        // _exit skips atexit handlers and static destructors, which could make calls the filter
        // forbids.
        _exit (0);
    }

    // The parent closes its write end, so its read sees end-of-file, not a block, when the child
    // wrote nothing.
    close (fds[1]);
    int status = 0;
    // waitpid is retried on EINTR so that status belongs to the child.
    while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
    const bool gotValue = read (fds[0], &result, sizeof result) == (ssize_t) sizeof result;
    close (fds[0]);

    // Exit 3 gives unavailable. A clean exit with a full value gives none. A killed child or a
    // short read gives made.
    if (WIFEXITED (status) && WEXITSTATUS (status) == 3)
        return SyscallVerdict::unavailable;
    return WIFEXITED (status) && WEXITSTATUS (status) == 0 && gotValue ? SyscallVerdict::none
                                                                        : SyscallVerdict::made;
}
} // namespace probe
