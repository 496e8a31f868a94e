/*
 * Installs a handler for the fatal signals that, on the first thread to fault, writes a plain-text
 * dump file, restarts the program in its crash-report mode and then lets the signal end the
 * process. The constructor does every unsafe step up front: it fills the global InstalledState
 * with the dump folder, name prefix, executable path and UTC offset, loads the unwinder and sets
 * an alternate stack. Inside the handler only fixed-size SafeText buffers and raw system calls are
 * used. DumpWriter carries the first write error back to writeCrashDump, whose result text and
 * dump path become the report process's arguments.
 */
#include "MiniDumper.h"

#include "VPCrashReport.h"
#include "VPDefine.h"
#include "VPSettings.h"
#include "ZTThread.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

extern char **environ;

// Everything below runs inside a signal handler while the rest of the
// process may be in any state: no allocation, no locks, no stdio, no Qt.
// Paths and texts are prepared at installation.
namespace {

// The signals that get the handler; each of them is also blocked while the handler runs.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Highest sequence number in a dump name; it fills the four-digit NNNN field exactly.
constexpr int kLastSequence = 9999;
// Size of every alternate signal stack, both the installing thread's static one and each prepared
// thread's allocated one.
constexpr size_t kAltStackSize = 128 * 1024;

// Fixed-capacity text that never allocates.
template <size_t Capacity>
class SafeText {
public:
    void clear()
    {
        m_length = 0;
        m_text[0] = '\0';
    }
    const char *c_str() const { return m_text; }
    size_t length() const { return m_length; }
    SafeText &append(const char *text)
    {
        // Copies until the source ends or only the terminator's slot is left, so overlong input is
        // cut without notice.
        while (*text && m_length + 1 < Capacity)
            m_text[m_length++] = *text++;
        m_text[m_length] = '\0';
        return *this;
    }
    SafeText &appendDecimal(long long value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        // Negating in unsigned arithmetic also handles the most negative long long. Example:
        // appendDecimal(-7, 2) collects '7', pads '0', adds '-' and reverses to "-07".
        unsigned long long magnitude = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
        do {
            digits[count++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude && count < 20);
        // Pads with leading zeros up to minDigits, capped at 20 digits so that the sign and
        // terminator still fit in 24 bytes.
        while (count < minDigits && count < 20)
            digits[count++] = '0';
        if (value < 0)
            digits[count++] = '-';
        char reversed[24];
        for (int i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        reversed[count] = '\0';
        return append(reversed);
    }
    SafeText &appendHex(uint64_t value)
    {
        // Always prints 16 zero-padded digits, most significant first: 255 gives
        // "0x00000000000000ff".
        char digits[19] = "0x";
        for (int i = 0; i < 16; ++i)
            digits[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 0xf];
        digits[18] = '\0';
        return append(digits);
    }

private:
    char m_text[Capacity] = {};
    size_t m_length = 0;
};

using PathText = SafeText<PATH_MAX + 64>;

// Filled by the constructor before the handler is installed, and only read by the handler
// afterwards.
struct InstalledState {
    PathText dumpDirectory; // ends with '/'
    PathText dumpPrefix;    // dumpDirectory + "crash_<version>_"
    PathText program;       // this executable, for the report process
    long utcOffsetSeconds = 0;
    // Kernel thread id of the one thread reporting a crash, or 0 while none does.
    std::atomic<pid_t> handlingThread{0};
};

InstalledState g_installed;

// Scratch space of the one thread that handles a crash.
PathText g_dumpPath;
// Result sentence passed to the report process and, if that process fails, written to standard
// error.
SafeText<PATH_MAX + 160> g_resultText;
// One line of dump text, reused by every step that writes the dump.
SafeText<1024> g_line;
char g_copyBuffer[4096];
void *g_frames[128];
// Alternate stack of the installing thread, static so that it needs no allocation.
alignas(16) char g_mainAltStack[kAltStackSize];

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

pid_t currentThreadId()
{
    // Kernel thread id, which differs from getpid() in every thread but the main one.
    return pid_t(syscall(SYS_gettid));
}

// Writes all of a buffer; remembers the first failure.
class DumpWriter {
public:
    explicit DumpWriter(int fd) : m_fd(fd) {}
    int error() const { return m_error; }
    void write(const char *data, size_t length)
    {
        // Stops at the first error, so all later writes of the same dump do nothing. Interrupted
        // writes are retried, and a write of zero bytes counts as EIO.
        while (length > 0 && m_error == 0) {
            const ssize_t written = ::write(m_fd, data, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                m_error = written < 0 ? errno : EIO;
                return;
            }
            data += written;
            length -= size_t(written);
        }
    }
    template <size_t N>
    void write(const SafeText<N> &text)
    {
        write(text.c_str(), text.length());
    }
    void write(const char *text) { write(text, strlen(text)); }

private:
    int m_fd;
    int m_error = 0;
};

// "MMddhhmm" of the local time. The offset from UTC is taken at
// installation, because the time zone functions are not safe here.
void appendLocalStamp(PathText &text)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long local = (long long)now.tv_sec + g_installed.utcOffsetSeconds;
    long long days = local / 86400;
    long long secondsOfDay = local % 86400;
    // Division truncates towards zero, so a time before the epoch gets a negative remainder, which
    // is moved into the previous day.
    if (secondsOfDay < 0) {
        secondsOfDay += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    // The shifted count starts each year in March, so month indexes 10 and 11 mean January and
    // February. Trace for day 0: days 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear
    // 306, monthIndex 10, giving month 1 and day 1.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    // Every field has two digits, so 14:05 on day 7 of month 3 gives "03071405".
    text.appendDecimal(month, 2).appendDecimal(day, 2);
    text.appendDecimal(secondsOfDay / 3600, 2).appendDecimal(secondsOfDay % 3600 / 60, 2);
}

void createDirectories(const char *path)
{
    PathText partial;
    // Calls mkdir on each prefix ending before a '/', then on the whole path. Errors such as an
    // existing folder are ignored; a folder that could not be made shows up when the dump file
    // fails to open.
    for (const char *cursor = path; *cursor; ++cursor) {
        if (*cursor == '/' && cursor != path) {
            mkdir(partial.c_str(), 0755);
        }
        const char one[2] = {*cursor, '\0'};
        partial.append(one);
    }
    mkdir(partial.c_str(), 0755);
}

// Gives dumpPrefix, the stamp, "_", the four-digit sequence and ".dmp", for example
// ..._03071405_0001.dmp.
void buildDumpPath(const PathText &stamp, int sequence)
{
    g_dumpPath.clear();
    g_dumpPath.append(g_installed.dumpPrefix.c_str()).append(stamp.c_str()).append("_");
    g_dumpPath.appendDecimal(sequence, 4).append(".dmp");
}

// Creates a new dump file, never overwriting one, except that the last
// sequence number is replaced once all are used. Returns the descriptor or
// -1 with errno set.
int createDumpFile()
{
    createDirectories(g_installed.dumpDirectory.c_str());
    PathText stamp;
    appendLocalStamp(stamp);
    for (int sequence = 1; sequence <= kLastSequence; ++sequence) {
        buildDumpPath(stamp, sequence);
        // O_EXCL makes the open fail with EEXIST when the name is taken, so the next number is
        // tried; any other error ends the search.
        const int fd = open(g_dumpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    // Reached when all 9999 names exist or another error stopped the loop; the last name is
    // truncated and reused, and if this open fails errno is left for the caller.
    buildDumpPath(stamp, kLastSequence);
    return open(g_dumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void writeRegisters(DumpWriter &writer, const ucontext_t *context)
{
    writer.write("registers:\n");
#if defined(__x86_64__)
    // Register names paired with their index into gregs, printed in this order.
    static const struct {
        const char *name;
        int index;
    } registers[] = {
        {"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX},    {"rdx", REG_RDX}, {"rsi", REG_RSI},
        {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP},    {"r8", REG_R8},   {"r9", REG_R9},
        {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12},    {"r13", REG_R13}, {"r14", REG_R14},
        {"r15", REG_R15}, {"rip", REG_RIP}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
    };
    for (const auto &reg : registers) {
        g_line.clear();
        g_line.append("  ").append(reg.name).append(" ").appendHex(uint64_t(context->uc_mcontext.gregs[reg.index]));
        writer.write(g_line.append("\n"));
    }
#elif defined(__aarch64__)
    // Writes x0 to x30 one per line, then sp, pc and pstate in a single write.
    for (int i = 0; i < 31; ++i) {
        g_line.clear();
        g_line.append("  x").appendDecimal(i).append(" ").appendHex(context->uc_mcontext.regs[i]);
        writer.write(g_line.append("\n"));
    }
    g_line.clear();
    g_line.append("  sp ").appendHex(context->uc_mcontext.sp).append("\n  pc ").appendHex(context->uc_mcontext.pc);
    g_line.append("\n  pstate ").appendHex(context->uc_mcontext.pstate);
    writer.write(g_line.append("\n"));
#else
    (void)context;
    writer.write("  not recorded on this architecture\n");
#endif
}

void copyFileInto(DumpWriter &writer, const char *path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    // Records the open error in the dump in place of the file's contents.
    if (fd < 0) {
        g_line.clear();
        writer.write(g_line.append("  unavailable (error ").appendDecimal(errno).append(")\n"));
        return;
    }
    for (;;) {
        // Copies through the static 4096-byte buffer until end of file or a read error;
        // interrupted reads are retried.
        const ssize_t count = read(fd, g_copyBuffer, sizeof g_copyBuffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        writer.write(g_copyBuffer, size_t(count));
    }
    close(fd);
}

// Returns 0 or the error of the first failed write.
int writeDumpContent(int fd, int signalNumber, const siginfo_t *info, const ucontext_t *context)
{
    DumpWriter writer(fd);
    g_line.clear();
    g_line.append(VPCrashReport::kApplicationId).append(" crash dump\nversion: ").append(VPCrashReport::kVersion);
    g_line.append("\nsignal: ").appendDecimal(signalNumber).append(" ").append(signalName(signalNumber));
    g_line.append(" (code ").appendDecimal(info ? info->si_code : 0).append(")\nfault address: ");
    g_line.appendHex(info ? uint64_t(uintptr_t(info->si_addr)) : 0);
    g_line.append("\nprocess id: ").appendDecimal(getpid()).append("\nthread id: ").appendDecimal(currentThreadId());
    writer.write(g_line.append("\n"));
    if (context)
        writeRegisters(writer, context);

    writer.write("backtrace:\n");
    // Collects at most 128 return addresses of the handling thread. backtrace_symbols_fd writes
    // straight to the descriptor, so it is skipped once a write has failed.
    const int frames = backtrace(g_frames, int(sizeof g_frames / sizeof g_frames[0]));
    if (writer.error() == 0)
        backtrace_symbols_fd(g_frames, frames, fd);

    writer.write("modules:\n");
    // The memory map lists each mapped file with its address range, so backtrace addresses can be
    // matched to libraries.
    copyFileInto(writer, "/proc/self/maps");
    return writer.error();
}

// Starts this program in its crash-report mode and waits for it. Returns
// whether it ran to a normal end.
bool runCrashReport()
{
    // argv[0] is the executable's path, followed by the option, the result text and the dump path,
    // in the order VPCrashReport::run reads them.
    const char *arguments[] = {g_installed.program.c_str(), VPCrashReport::kOption, g_resultText.c_str(),
                               g_dumpPath.c_str(), nullptr};
    // A raw clone: fork() would run the process's fork handlers, which may
    // wait for locks that the crashed thread holds.
    const long child = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (child == 0) {
        // The child runs the same executable afresh; exit code 127 tells the parent that exec
        // failed.
        execve("/proc/self/exe", const_cast<char **>(arguments), environ);
        _exit(127);
    }
    if (child < 0)
        return false;
    int status = 0;
    // Retries on EINTR; only a normal exit with status 0 counts as success.
    while (waitpid(pid_t(child), &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void endWithSignal(int signalNumber)
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    // The default action makes the re-raised signal end the process with its usual status.
    sigaction(signalNumber, &defaultAction, nullptr);
    // Delivered once the handler returns and the signal is unblocked; a
    // fault would also recur on return.
    raise(signalNumber);
}

void onFatalSignal(int signalNumber, siginfo_t *info, void *context)
{
    const pid_t self = currentThreadId();
    pid_t expected = 0;
    // The first thread to arrive claims the handler; when the exchange fails, expected holds the
    // owner's id.
    if (!g_installed.handlingThread.compare_exchange_strong(expected, self)) {
        // The reporting thread itself got another fatal signal inside the handler: no second
        // report, it just ends.
        if (expected == self) {
            endWithSignal(signalNumber);
            return;
        }
        // Another thread is already reporting; the process ends with it.
        for (;;)
            pause();
    }
    MiniDumper::writeCrashDump(signalNumber, info, context);
    endWithSignal(signalNumber);
}

void installAltStack(void *memory, size_t size)
{
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = size;
    stack.ss_flags = 0;
    // Errors are ignored; a thread without an alternate stack still reaches the handler, but not
    // after its stack overflows.
    sigaltstack(&stack, nullptr);
}

// Frees a thread's alternate stack when the thread ends.
struct ThreadAltStack {
    void *memory = nullptr;
    ~ThreadAltStack()
    {
        if (!memory)
            return;
        stack_t disable{};
        disable.ss_flags = SS_DISABLE;
        // Disabled before the memory is freed, so that signal delivery never uses freed memory.
        sigaltstack(&disable, nullptr);
        free(memory);
    }
};

} // namespace

MiniDumper::MiniDumper()
{
    // Everything the handler needs is turned into fixed C text here, because Qt cannot be used
    // inside the handler.
    const QByteArray directory = VPSettings::logPath().toLocal8Bit();
    g_installed.dumpDirectory.clear();
    g_installed.dumpDirectory.append(directory.constData());
    g_installed.dumpPrefix.clear();
    g_installed.dumpPrefix.append(directory.constData()).append("crash_").append(VPCrashReport::kVersion).append("_");

    char program[PATH_MAX] = {};
    // readlink does not terminate the text; the zeroed buffer and the size minus one leave a
    // terminator. On failure the fixed program name is used instead.
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    g_installed.program.clear();
    g_installed.program.append(length > 0 ? program : "tavrel-video-player");

    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is seconds east of UTC, taken once here; appendLocalStamp adds it instead of
    // calling the time zone functions.
    g_installed.utcOffsetSeconds = local.tm_gmtoff;
    // Re-arms the handler, so a new MiniDumper starts with no thread claimed.
    g_installed.handlingThread.store(0);

    // The first backtrace() loads the unwinder library, which must not
    // happen for the first time inside the handler.
    void *frames[4];
    backtrace(frames, 4);

    // Set before sigaction, so that a stack overflow in this thread can already run the handler.
    installAltStack(g_mainAltStack, sizeof g_mainAltStack);

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // SA_SIGINFO passes the siginfo and ucontext the dump records; SA_ONSTACK runs the handler on
    // the thread's alternate stack when it has one.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // While the handler runs, the other fatal signals are blocked in that thread and wait until it
    // ends.
    for (int signalNumber : kFatalSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kFatalSignals)
        sigaction(signalNumber, &action, nullptr);
    // The media threads (player, reader, conversion) get theirs as they start.
    ZTThread::setStartHook(&MiniDumper::prepareThread);
}

void MiniDumper::prepareThread()
{
    // One per thread, freed by its destructor when the thread exits.
    static thread_local ThreadAltStack altStack;
    // A second call on the same thread does nothing; after a failed malloc a later call tries
    // again.
    if (altStack.memory)
        return;
    altStack.memory = malloc(kAltStackSize);
    if (altStack.memory)
        installAltStack(altStack.memory, kAltStackSize);
}

int MiniDumper::writeCrashDump(int signalNumber, siginfo_t *info, void *context)
{
    g_resultText.clear();
    bool saved = false;
    const int fd = createDumpFile();
    if (fd < 0) {
        // Saved at once, because the calls that follow may change errno.
        const int error = errno;
        g_resultText.append("Failed to create dump file '").append(g_dumpPath.c_str()).append("' (error ");
        g_resultText.appendDecimal(error).append(")");
        // No file to point the user to: the report process only logs.
        g_dumpPath.clear();
    } else {
        int error = writeDumpContent(fd, signalNumber, info, static_cast<const ucontext_t *>(context));
        // A close error is kept only when all writes succeeded, so the first error is the one
        // reported.
        if (close(fd) != 0 && error == 0)
            error = errno;
        saved = error == 0;
        if (saved)
            g_resultText.append("Saved dump file to '").append(g_dumpPath.c_str()).append("'");
        else
            g_resultText.append("Failed to save dump file to '")
                .append(g_dumpPath.c_str())
                .append("' (error ")
                .appendDecimal(error)
                .append(")");
    }
    // Runs whether or not the dump was saved, so the outcome is logged in both cases.
    if (!runCrashReport()) {
        // The report process could not log it; keep the outcome in the
        // text log at least.
        g_line.clear();
        // Same text as VPCrashReport::resultLine, so either route leaves the same line.
        g_line.append("[MiniDumper] Mini Dump result:[").append(g_resultText.c_str()).append("]\n");
        DumpWriter(STDERR_FILENO).write(g_line);
    }
    return saved ? 1 : 0;
}
