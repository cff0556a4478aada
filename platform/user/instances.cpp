// Registered messages between the user's running instances.
//
// Each instance binds a datagram socket "instance-<pid>.sock" in the user's
// runtime folder (QV_CONFIG_HOME/run when that is set, else
// $XDG_RUNTIME_DIR/quorvel, else /tmp/quorvel-<uid>). The folder must be
// the user's own and closed to others, and every datagram must come from a
// process of the same user (its credentials travel with it); anything else
// is ignored. Only registered messages cross, by name, since each instance
// numbers its registered messages itself, and their parameters are plain
// numbers. The datagrams are those of instance_datagram.h.
#include "platform/user/instances.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/last_error.h"
#include "platform/core/text.h"
#include "platform/user/instance_datagram.h"
#include "platform/user/message_queue.h"
#include "platform/user/window_store.h"

using qvplatform::FailWith;

namespace {

using qvplatform::Datagram;
using qvplatform::Decode;
using qvplatform::Encode;
using qvplatform::kDatagramHeaderSize;
using qvplatform::kDatagramMaxName;
using qvplatform::kPost;
using qvplatform::kReply;
using qvplatform::kSend;
// Carries registered window messages between processes of one user over Unix datagram sockets, one
// socket file for each process. OpenInstanceChannel has to bind the socket before anything can
// leave, and the outgoing functions call it themselves. A post ends once its datagram is handed
// over, while a send goes on to AwaitReply, which matches the answer by sequence and pid and can
// pass other arrivals to Handle meanwhile. Handle queues a post, delivers a send to its windows
// and replies, unless ReplyToOtherInstance has already answered through the g_incoming stack.
constexpr uint64_t kBroadcast = 0xFFFF;

int g_socket = -1;
// Set at the first attempt whether or not it succeeds, so a channel that failed to open is not
// tried again.
bool g_channelTried = false;
std::string g_folder;
std::string g_ownPath;
// Counts posts and sends alike, so each send of this process has its own number for AwaitReply to
// look for.
uint64_t g_nextSequence = 1;

// The sends from other instances being handled now, innermost last.
struct Incoming {
    // ReplyToOtherInstance takes the sequence of its early answer from this copy.
    Datagram request;
    sockaddr_un from;
    socklen_t fromLength;
    // Set by an early answer; it keeps Handle from sending a second reply to the same request.
    bool replied;
};
// The pointers name locals of Handle, so each entry must be popped before its Handle call returns.
// There can be several, because a window procedure run by Handle may itself send and serve further
// requests while it waits.
std::vector<Incoming*> g_incoming;

bool PrivateFolder(const std::string& path)
{
    // The result is ignored because the folder may already exist; the checks below decide. One
    // level is created, so the parent folder must be there already.
    mkdir(path.c_str(), 0700);
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test.
    if (lstat(path.c_str(), &st) != 0) return false;
    // Mode 0700 passes; 0750 does not, since 0750 & 077 leaves 050.
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

std::string RuntimeFolder()
{
    // A variable that is set but empty counts as unset, here and below.
    if (const char* config = std::getenv("QV_CONFIG_HOME"); config && *config) {
        return std::string(config) + "/run";
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return std::string(runtime) + "/quorvel";
    }
    return "/tmp/quorvel-" + std::to_string(getuid());
}

std::string PathOf(uint32_t pid)
{
    return g_folder + "/instance-" + std::to_string(pid) + ".sock";
}

bool MakeAddress(const std::string& path, sockaddr_un& address, socklen_t& length)
{
    // The path needs room for its closing zero too, hence >= and not >.
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

void CloseChannel()
{
    // g_socket is set only after a successful bind, so the file removed here is one this process
    // made.
    if (g_socket >= 0) {
        close(g_socket);
        g_socket = -1;
        unlink(g_ownPath.c_str());
    }
}

struct ChannelCloser {
    ~ChannelCloser() { CloseChannel(); }
};
// Its destructor closes the channel at a normal exit. It stands after g_ownPath, which is
// therefore destroyed later and still valid when the file is unlinked.
ChannelCloser g_closer;

// Sends one datagram to an instance; a socket nobody listens on any more is
// the trace of an instance that ended, and is removed.
bool SendTo(const std::string& path, const Datagram& d)
{
    sockaddr_un address;
    socklen_t length;
    if (!MakeAddress(path, address, length)) return false;
    const std::vector<unsigned char> bytes = Encode(d);
    // With MSG_DONTWAIT a receiver whose queue is full makes the send fail at once instead of
    // holding up this process.
    const ssize_t sent = sendto(g_socket, bytes.data(), bytes.size(), MSG_DONTWAIT,
                                reinterpret_cast<sockaddr*>(&address), length);
    if (sent < 0 && errno == ECONNREFUSED) unlink(path.c_str());
    return sent == static_cast<ssize_t>(bytes.size());
}

// Used for replies, which go back to the address the request came from rather than to a path built
// from a pid.
bool SendToAddress(const sockaddr_un& address, socklen_t length, const Datagram& d)
{
    const std::vector<unsigned char> bytes = Encode(d);
    return sendto(g_socket, bytes.data(), bytes.size(), MSG_DONTWAIT,
                  reinterpret_cast<const sockaddr*>(&address), length) ==
           static_cast<ssize_t>(bytes.size());
}

std::vector<uint32_t> OtherInstances()
{
    std::vector<uint32_t> pids;
    DIR* dir = opendir(g_folder.c_str());
    if (!dir) return pids;
    const uint32_t own = static_cast<uint32_t>(getpid());
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Prefix and suffix take 9 + 5 = 14 characters, so 15 is the shortest name with a digit.
        // "instance-42.sock" has 16, and substr(9, 2) gives "42".
        if (name.rfind("instance-", 0) != 0 || name.size() < 15 || !name.ends_with(".sock")) continue;
        const std::string digits = name.substr(9, name.size() - 14);
        // Ten digits are enough for the largest 32-bit number, 4294967295; the bound also keeps
        // std::stoul from meeting a number of any length.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
            digits.size() > 10) {
            continue;
        }
        const unsigned long pid = std::stoul(digits);
        // The own pid is left out because the broadcast built on this list is meant for the
        // others.
        if (pid != own && pid > 0 && pid <= 0xFFFFFFFFUL) pids.push_back(static_cast<uint32_t>(pid));
    }
    closedir(dir);
    return pids;
}

// Receives one datagram from a process of this user; false when none is
// waiting.
bool Receive(Datagram& d, sockaddr_un& from, socklen_t& fromLength)
{
    // A datagram that fails a check is dropped and the next one read, so false means that recvmsg
    // had nothing to give or failed.
    for (;;) {
        // The largest valid datagram has 64 + 255 * 2 = 574 bytes. The 16 spare bytes let a
        // slightly longer one arrive whole and fail in Decode; a still longer one is marked
        // MSG_TRUNC.
        unsigned char buffer[kDatagramHeaderSize + kDatagramMaxName * 2 + 16];
        char control[CMSG_SPACE(sizeof(ucred))];
        iovec io{buffer, sizeof buffer};
        msghdr header{};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(g_socket, &header, MSG_DONTWAIT);
        if (n < 0) return false;
        fromLength = header.msg_namelen;
        bool sameUser = false;
        uint32_t senderPid = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred cred{};
                std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
                sameUser = cred.uid == getuid();
                senderPid = static_cast<uint32_t>(cred.pid);
            }
        }
        // A datagram without credentials leaves sameUser false and is dropped here as well.
        if (!sameUser || (header.msg_flags & (MSG_TRUNC | MSG_CTRUNC))) continue;
        // The pid written in the datagram must equal the one the kernel attached, because
        // AwaitReply tells replies apart by d.sender.
        if (!Decode(buffer, static_cast<size_t>(n), d) || d.sender != senderPid) continue;
        return true;
    }
}

void Handle(const Datagram& d, const sockaddr_un& from, socklen_t fromLength);

// Waits for the reply to a send, serving what else arrives meanwhile, as a
// thread waiting in a send serves the sends made to it.
bool AwaitReply(uint64_t sequence, uint32_t pid, UINT flags, UINT timeoutMs, LRESULT& result)
{
    // Timeouts between processes run on the real clock: a test clock that
    // stands still must not make a send wait for ever.
    timespec realStart{};
    clock_gettime(CLOCK_MONOTONIC, &realStart);
    auto elapsedReal = [&] {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint64_t>((now.tv_sec - realStart.tv_sec) * 1000 +
                                     (now.tv_nsec - realStart.tv_nsec) / 1000000);
    };
    for (;;) {
        Datagram d;
        sockaddr_un from{};
        socklen_t fromLength = 0;
        // What is already waiting is read before the clock is looked at, so an answer that has
        // arrived wins over a timeout that has just run out, even with a timeout of 0.
        while (Receive(d, from, fromLength)) {
            if (d.kind == kReply) {
                // Both must match, since each instance counts its sequences on its own and two
                // instances may use the same number.
                if (d.sequence == sequence && d.sender == pid) {
                    if (!d.status) return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
                    result = static_cast<LRESULT>(d.result);
                    return true;
                }
                continue; // the late answer of a send that timed out
            }
            if (!(flags & SMTO_BLOCK)) Handle(d, from, fromLength);
        }
        const uint64_t elapsed = elapsedReal();
        if (timeoutMs != INFINITE && elapsed >= timeoutMs) return FailWith(ERROR_TIMEOUT, false);
        // An instance that ended never answers.
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
        }
        pollfd p{g_socket, POLLIN, 0};
        // The wait is cut into pieces of at most 200 ms so that the end of the other process is
        // noticed although it sends nothing. With a timeout of 500 and 450 ms gone, this round
        // waits 50 ms.
        const uint64_t left = timeoutMs == INFINITE ? 200 : std::min<uint64_t>(200, timeoutMs - elapsed);
        poll(&p, 1, static_cast<int>(left));
    }
}

// A post is queued and gets no reply. A send runs the window procedures before this function
// returns, and one reply goes out for it, from here or earlier from ReplyToOtherInstance.
void Handle(const Datagram& d, const sockaddr_un& from, socklen_t fromLength)
{
    const UINT message = qvplatform::FindRegisteredMessage(d.name);
    HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(d.window));
    const bool broadcast = d.window == kBroadcast;
    // Null for a broadcast too, so the branches below test broadcast separately.
    qvplatform::Window* w = broadcast ? nullptr : qvplatform::PeekWindowRecord(target);
    if (d.kind == kPost) {
        // A message this instance never registered has no window that knows it.
        if (!message) return;
        if (broadcast) {
            for (HWND h : qvplatform::TopLevelHandles()) {
                qvplatform::Window* top = qvplatform::PeekWindowRecord(h);
                if (top && !top->messageOnly) {
                    qvplatform::PostToQueue(h, message, static_cast<WPARAM>(d.wParam),
                                            static_cast<LPARAM>(d.lParam));
                }
            }
        } else if (w) {
            qvplatform::PostToQueue(target, message, static_cast<WPARAM>(d.wParam),
                                    static_cast<LPARAM>(d.lParam));
        }
        return;
    }
    Incoming incoming{d, from, fromLength, false};
    LRESULT result = 0;
    bool answered = false;
    // From here until the pop, HandlingOtherInstanceSend answers true and ReplyToOtherInstance
    // finds this request.
    g_incoming.push_back(&incoming);
    if (message && broadcast) {
        for (HWND h : qvplatform::TopLevelHandles()) {
            // The record is looked up just before each send, since the procedure of an earlier
            // window may have destroyed this one.
            qvplatform::Window* top = qvplatform::PeekWindowRecord(h);
            if (top && !top->messageOnly) {
                qvplatform::SendToWindow(top, message, static_cast<WPARAM>(d.wParam),
                                         static_cast<LPARAM>(d.lParam));
            }
        }
        // The windows' own results are dropped: the sender of a broadcast gets status 1 and result
        // 0.
        answered = true;
    } else if (message && w) {
        result = qvplatform::SendToWindow(w, message, static_cast<WPARAM>(d.wParam),
                                          static_cast<LPARAM>(d.lParam));
        answered = true;
    } else if (w || broadcast) {
        answered = true; // a window that does not know the message answers 0
    }
    g_incoming.pop_back();
    if (!incoming.replied) {
        Datagram reply;
        reply.kind = kReply;
        reply.sequence = d.sequence;
        reply.sender = static_cast<uint32_t>(getpid());
        reply.result = result;
        // Status 0 makes the sender's AwaitReply fail with ERROR_INVALID_WINDOW_HANDLE.
        reply.status = answered ? 1 : 0;
        SendToAddress(from, fromLength, reply);
    }
}

bool InstanceExists(uint32_t pid)
{
    // Looks for the socket file and not for the process, so the file of an instance that ended
    // still counts until a send to it is refused and SendTo removes it.
    struct stat st {};
    return lstat(PathOf(pid).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool MessageCanCross(UINT message, qvplatform::WString& name)
{
    // An empty name means the message has none to travel by. Direct posts and sends then fail with
    // ERROR_ACCESS_DENIED, while a broadcast quietly skips the other instances.
    name = qvplatform::RegisteredMessageName(message);
    return !name.empty();
}

} // namespace

namespace qvplatform {

// A failure at any step leaves g_socket at -1, which callers test after this call instead of
// getting an answer from it.
void OpenInstanceChannel()
{
    if (g_channelTried) return;
    g_channelTried = true;
    g_folder = RuntimeFolder();
    if (!PrivateFolder(g_folder)) return;
    g_ownPath = PathOf(static_cast<uint32_t>(getpid()));
    sockaddr_un address;
    socklen_t length;
    if (!MakeAddress(g_ownPath, address, length)) return;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return;
    const int on = 1;
    // Set before bind, so credentials are already being attached when the first datagram can
    // arrive.
    setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    // A file left by an earlier process with the same pid would make bind fail with an address in
    // use.
    unlink(g_ownPath.c_str());
    // The mask makes the socket file closed to group and others from the moment it exists. It
    // belongs to the whole process, so it is put back right after bind.
    const mode_t oldMask = umask(077);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    umask(oldMask);
    if (bound != 0) {
        close(fd);
        return;
    }
    g_socket = fd;
}

int InstanceChannelDescriptor() { return g_socket; }

void ServeOtherInstances()
{
    if (g_socket < 0) return;
    Datagram d;
    sockaddr_un from{};
    socklen_t fromLength = 0;
    while (Receive(d, from, fromLength)) {
        // No send is waiting at this point, so a reply found here is the late answer to one that
        // gave up.
        if (d.kind != kReply) Handle(d, from, fromLength);
    }
}

bool PostToOtherInstance(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    OpenInstanceChannel();
    if (g_socket < 0 || !InstanceExists(ProcessIdOfHandle(window))) {
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    }
    WString name;
    if (!MessageCanCross(message, name)) return FailWith(ERROR_ACCESS_DENIED, false);
    Datagram d;
    d.kind = kPost;
    d.sequence = g_nextSequence++;
    d.sender = static_cast<uint32_t>(getpid());
    d.window = reinterpret_cast<uintptr_t>(window);
    d.wParam = wParam;
    d.lParam = lParam;
    d.name = name;
    // Success means the datagram was handed to the other socket, not that a window there has taken
    // the message.
    if (!SendTo(PathOf(ProcessIdOfHandle(window)), d)) {
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    }
    return true;
}

bool SendToOtherInstance(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                         UINT timeoutMs, LRESULT& result)
{
    // Set first, so the caller reads 0 on each path that fails.
    result = 0;
    OpenInstanceChannel();
    if (g_socket < 0 || !InstanceExists(ProcessIdOfHandle(window))) {
        return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    }
    WString name;
    if (!MessageCanCross(message, name)) return FailWith(ERROR_ACCESS_DENIED, false);
    Datagram d;
    d.kind = kSend;
    d.sequence = g_nextSequence++;
    d.sender = static_cast<uint32_t>(getpid());
    d.window = reinterpret_cast<uintptr_t>(window);
    d.wParam = wParam;
    d.lParam = lParam;
    d.name = name;
    const uint32_t pid = ProcessIdOfHandle(window);
    if (!SendTo(PathOf(pid), d)) return FailWith(ERROR_INVALID_WINDOW_HANDLE, false);
    return AwaitReply(d.sequence, pid, flags, timeoutMs, result);
}

void BroadcastToOtherInstances(UINT message, WPARAM wParam, LPARAM lParam, bool send,
                               UINT timeoutMs)
{
    WString name;
    if (!MessageCanCross(message, name)) return;
    OpenInstanceChannel();
    if (g_socket < 0) return;
    for (uint32_t pid : OtherInstances()) {
        Datagram d;
        d.kind = send ? kSend : kPost;
        d.sequence = g_nextSequence++;
        d.sender = static_cast<uint32_t>(getpid());
        d.window = kBroadcast;
        d.wParam = wParam;
        d.lParam = lParam;
        d.name = name;
        // An instance that cannot be reached is passed over and does not end the broadcast.
        if (!SendTo(PathOf(pid), d) || !send) continue;
        LRESULT ignored = 0;
        // Instances are waited for one after another and the timeout applies to each: three silent
        // ones with 1000 ms may take about three seconds. Their answers are ignored.
        AwaitReply(d.sequence, pid, SMTO_NORMAL, timeoutMs, ignored);
    }
}

bool HandlingOtherInstanceSend() { return !g_incoming.empty(); }

bool ReplyToOtherInstance(LRESULT result)
{
    // Answers only the innermost request, and only once; false tells the caller there was nothing
    // left to answer.
    if (g_incoming.empty() || g_incoming.back()->replied) return false;
    Incoming& in = *g_incoming.back();
    Datagram reply;
    reply.kind = kReply;
    reply.sequence = in.request.sequence;
    reply.sender = static_cast<uint32_t>(getpid());
    reply.result = result;
    reply.status = 1;
    // Marked before the datagram leaves, so Handle does not reply again even if this send fails.
    in.replied = true;
    SendToAddress(in.from, in.fromLength, reply);
    return true;
}

} // namespace qvplatform
