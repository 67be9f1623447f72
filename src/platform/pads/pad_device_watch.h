#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvenor {

/// Tells when pads may have something new, so that the launcher sleeps while none is used: the
/// input folder changed (a device came or went), or a pad's event node has input. Both are heard
/// on one descriptor for an event loop to watch. Each node is opened on a descriptor of its own:
/// the kernel gives every reader its own copy of the input, so what is read and dropped here is
/// still there for SDL.
class PadDeviceWatch {
public:
    /// Watches inputFolder ("/dev/input"); until it exists, the folder above it.
    explicit PadDeviceWatch(std::string inputFolder);
    ~PadDeviceWatch();
    PadDeviceWatch(const PadDeviceWatch&) = delete;
    PadDeviceWatch& operator=(const PadDeviceWatch&) = delete;

    /// Readable while something woke the watch and has not been drained; -1 when the system
    /// gave no descriptor (then only a timer sees pads).
    int descriptor() const { return m_poll; }

    /// What woke the watch since the last call, now read and dropped.
    struct Woken {
        bool devicesChanged = false; ///< the input folder changed
        bool input = false;          ///< a node had input, or went away
    };
    Woken drain();

    /// Watches the nodes at these paths from now on, and no others. Returns how many of them
    /// cannot be watched (not openable): a timer has to look at those.
    std::size_t watchNodes(const std::vector<std::string>& paths);

    /// While off, nodes' input waits in the kernel, and old input is dropped there when too much
    /// waits; the folder is still heard.
    void setNodesEnabled(bool enabled);

private:
    struct Node {
        int fd = -1;
        bool gone = false; ///< at its end or failing: never woken by again
    };
    /// Watches the input folder, or the one above it until it exists; true when that changed.
    bool watchFolder();
    void drainFolder();
    void setPolled(Node& node, bool polled);
    bool drainNode(Node& node);

    std::string m_inputFolder;
    int m_poll = -1;
    int m_inotify = -1;
    int m_folderWatch = -1;
    bool m_watchingInputFolder = false;
    bool m_nodesEnabled = true;
    std::map<std::string, Node> m_nodes;
};

} // namespace tarvenor
