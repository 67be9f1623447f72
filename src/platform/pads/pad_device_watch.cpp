/*
 * One epoll descriptor holds an inotify watch on the input folder, or on the folder above it until
 * the input folder exists, plus the descriptor of each watched event node. drain() empties
 * whatever is ready without blocking and reports whether devices changed or input came. watchNodes
 * replaces the set of open nodes and reuses the descriptors of paths already open. setNodesEnabled
 * adds nodes to the poll set or takes them out, while the folder stays heard.
 */
#include "platform/pads/pad_device_watch.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvenor {
namespace {

// Creation, deletion, moves and attribute changes are heard, and so is the removal or move of the
// watched folder itself.
constexpr std::uint32_t kFolderEvents =
    IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVE | IN_DELETE_SELF | IN_MOVE_SELF;

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "/dev/input" gives "/dev", "/dev" gives "/", and a name with no slash gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

PadDeviceWatch::PadDeviceWatch(std::string inputFolder) : m_inputFolder(std::move(inputFolder))
{
    m_poll = ::epoll_create1(EPOLL_CLOEXEC);
    // Without epoll nothing is watched: descriptor() is -1, drain() reports nothing, and
    // watchNodes opens no node.
    if (m_poll < 0)
        return;
    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify >= 0) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = m_inotify;
        ::epoll_ctl(m_poll, EPOLL_CTL_ADD, m_inotify, &event);
        watchFolder();
    }
}

PadDeviceWatch::~PadDeviceWatch()
{
    for (auto& [path, node] : m_nodes) {
        if (node.fd >= 0)
            ::close(node.fd);
    }
    if (m_inotify >= 0)
        ::close(m_inotify);
    if (m_poll >= 0)
        ::close(m_poll);
}

bool PadDeviceWatch::watchFolder()
{
    // The first input device brings its folder with it; from then on only that folder counts.
    const bool inputFolderThere = isFolder(m_inputFolder);
    // Nothing is redone while a watch exists on the right folder. A failed add leaves
    // m_folderWatch at -1, so the next call tries again.
    if (m_folderWatch >= 0 && m_watchingInputFolder == inputFolderThere)
        return false;
    if (m_folderWatch >= 0)
        ::inotify_rm_watch(m_inotify, m_folderWatch);
    m_watchingInputFolder = inputFolderThere;
    m_folderWatch = ::inotify_add_watch(
        m_inotify, (inputFolderThere ? m_inputFolder : parentOf(m_inputFolder)).c_str(),
        kFolderEvents);
    return true;
}

void PadDeviceWatch::drainFolder()
{
    alignas(inotify_event) std::array<char, 4096> buffer{};
    // The descriptor does not block, so reading stops once it is empty. Only the fact that
    // something changed is used, never the events themselves.
    while (::read(m_inotify, buffer.data(), buffer.size()) > 0) {
    }
}

PadDeviceWatch::Woken PadDeviceWatch::drain()
{
    Woken woken;
    if (m_poll < 0)
        return woken;
    std::array<epoll_event, 16> ready{};
    for (;;) {
        // A timeout of 0 never waits. The loop goes round again only when all 16 slots were
        // filled, since more may then be ready.
        const int count = ::epoll_wait(m_poll, ready.data(), static_cast<int>(ready.size()), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        for (int i = 0; i < count; ++i) {
            const int fd = ready[static_cast<std::size_t>(i)].data.fd;
            if (fd == m_inotify) {
                drainFolder();
                woken.devicesChanged = true;
                continue;
            }
            for (auto& [path, node] : m_nodes) {
                // drainNode always answers true, so every ready node counts as input.
                if (node.fd == fd && drainNode(node))
                    woken.input = true;
            }
        }
        if (count < static_cast<int>(ready.size()))
            break;
    }
    // The watch moves to the input folder once it exists. The old watch's end is itself an event:
    // read away with the rest, it wakes no one, and the caller looks for devices anyway.
    if (woken.devicesChanged && watchFolder())
        drainFolder();
    return woken;
}

bool PadDeviceWatch::drainNode(Node& node)
{
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::read(node.fd, buffer.data(), buffer.size());
        // Reads on until the node is empty, so it stops being readable until new input comes.
        if (got > 0)
            continue;
        if (got < 0 && errno == EINTR)
            continue;
        // Nothing more for now, or the device is gone (ENODEV) or at its end: a node that
        // cannot be read again would otherwise wake the launcher for ever.
        if (got == 0 || errno != EAGAIN) {
            // setPolled comes before gone is set, because it does nothing for a node that is
            // already gone.
            setPolled(node, false);
            node.gone = true;
        }
        return true;
    }
}

void PadDeviceWatch::setPolled(Node& node, bool polled)
{
    // A gone node is never put back, not even when nodes are enabled again.
    if (m_poll < 0 || node.fd < 0 || node.gone)
        return;
    if (polled) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = node.fd;
        ::epoll_ctl(m_poll, EPOLL_CTL_ADD, node.fd, &event);
    } else {
        ::epoll_ctl(m_poll, EPOLL_CTL_DEL, node.fd, nullptr);
    }
}

std::size_t PadDeviceWatch::watchNodes(const std::vector<std::string>& paths)
{
    std::map<std::string, Node> kept;
    std::size_t unwatched = 0;
    for (const std::string& path : paths) {
        if (const auto found = m_nodes.find(path); found != m_nodes.end()) {
            // A path already watched keeps its descriptor and its gone flag.
            kept.insert(m_nodes.extract(found));
            continue;
        }
        Node node;
        if (m_poll >= 0)
            node.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (node.fd < 0) {
            ++unwatched;
            continue;
        }
        if (m_nodesEnabled)
            setPolled(node, true);
        kept.emplace(path, node);
    }
    // Whatever is left in m_nodes is a path no longer asked for. Each entry there holds an open
    // descriptor, because only opened nodes are stored.
    for (auto& [path, gone] : m_nodes)
        ::close(gone.fd); // closing also takes it out of the poll set
    m_nodes = std::move(kept);
    return unwatched;
}

void PadDeviceWatch::setNodesEnabled(bool enabled)
{
    // Repeating the current state makes no epoll calls.
    if (enabled == m_nodesEnabled)
        return;
    m_nodesEnabled = enabled;
    for (auto& [path, node] : m_nodes)
        setPolled(node, enabled);
}

} // namespace tarvenor
