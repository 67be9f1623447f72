// A pad's device node wakes the launcher when it has input, and that input is read away so that
// it does not wake it again; a FIFO stands in for the node. The input folder's changes wake it
// too, from before the folder exists.
#include "platform/pads/joystick_presence.h"
#include "platform/pads/pad_device_watch.h"
#include "platform/pads/pad_input.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tarvenor;

namespace {

bool woken(const PadDeviceWatch& watch)
{
    pollfd fd{watch.descriptor(), POLLIN, 0};
    return ::poll(&fd, 1, 0) == 1;
}

} // namespace

TEST(PadDeviceWatch, WakesOncePerInputAndNotWhileOff)
{
    test::TempDir dir;
    ASSERT_EQ(::mkdir((dir / "input").c_str(), 0700), 0);
    const std::string node = (dir / "input" / "event7").string();
    ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
    // The device's side, open for as long as the device is there.
    const int device = ::open(node.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(device, 0);
    PadDeviceWatch watch((dir / "input").string());
    ASSERT_GE(watch.descriptor(), 0);
    EXPECT_EQ(watch.watchNodes({node, (dir / "missing").string()}), 1u)
        << "a node that cannot be opened is left to a timer";

    EXPECT_FALSE(woken(watch)) << "nothing to read, no wake-up";
    ASSERT_EQ(::write(device, "0123456789abcdef", 16), 16);
    ASSERT_TRUE(woken(watch));
    PadDeviceWatch::Woken what = watch.drain();
    EXPECT_TRUE(what.input);
    EXPECT_FALSE(what.devicesChanged);
    EXPECT_FALSE(woken(watch)) << "the input was read away";

    watch.setNodesEnabled(false);
    ASSERT_EQ(::write(device, "0123456789abcdef", 16), 16);
    EXPECT_FALSE(woken(watch)) << "off: the input waits";
    watch.setNodesEnabled(true);
    EXPECT_TRUE(woken(watch)) << "on again: what waited wakes it";
    EXPECT_TRUE(watch.drain().input);
    EXPECT_FALSE(woken(watch));

    // The device goes away: one last wake-up, then silence.
    ::close(device);
    EXPECT_TRUE(woken(watch));
    EXPECT_TRUE(watch.drain().input);
    EXPECT_FALSE(woken(watch));

    // A node no longer asked for is closed and heard no more.
    const std::string other = (dir / "input" / "event8").string();
    ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
    const int otherDevice = ::open(other.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_EQ(watch.watchNodes({other}), 0u);
    watch.drain(); // the folder changed: two nodes made
    EXPECT_EQ(watch.watchNodes({}), 0u);
    ASSERT_EQ(::write(otherDevice, "x", 1), 1);
    EXPECT_FALSE(woken(watch));
    ::close(otherDevice);
}

TEST(PadDeviceWatch, HearsDevicesComeFromBeforeTheirFolderExists)
{
    test::TempDir dir;
    const std::filesystem::path input = dir / "input";
    PadDeviceWatch watch(input.string());
    EXPECT_FALSE(woken(watch));

    // The first device brings its folder with it.
    ASSERT_EQ(::mkdir(input.c_str(), 0700), 0);
    ASSERT_TRUE(woken(watch));
    EXPECT_TRUE(watch.drain().devicesChanged);
    EXPECT_FALSE(woken(watch));

    // From then on the folder itself is watched: a node made in it wakes the launcher, and a
    // file beside the folder no longer does.
    ASSERT_EQ(::mkfifo((input / "event3").c_str(), 0600), 0);
    ASSERT_TRUE(woken(watch));
    EXPECT_TRUE(watch.drain().devicesChanged);
    ASSERT_EQ(::mkfifo((dir / "unrelated").c_str(), 0600), 0);
    EXPECT_FALSE(woken(watch));
}

// SDL is loaded only for a joystick: its node, the link udev names for it, or udev's record.
TEST(PadInput, LoadsSdlOnlyOnceAJoystickIsPluggedIn)
{
    struct Case {
        const char* name;
        std::vector<std::string> entries; ///< made in the input folder
        bool joystick;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"a mouse and a keyboard", {"event0", "event1", "mice", "by-id/usb-Logi-event-kbd"}, false},
        {"a joystick node", {"event0", "js0"}, true},
        {"a link udev names for a pad", {"by-id/usb-Pad-event-joystick"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        for (const std::string& entry : c.entries)
            test::writeFile(dir / "input" / entry, "");
        EXPECT_EQ(joystickPresent((dir / "input").string(), (dir / "udev").string()), c.joystick);
    }
    // An event node that only udev's record says is a joystick.
    test::TempDir dir;
    std::filesystem::create_directories(dir / "input");
    if (::mknod((dir / "input" / "event7").c_str(), S_IFCHR | 0600, makedev(13, 71)) == 0) {
        test::writeFile(dir / "udev" / "c13:71", "E:ID_INPUT=1\nE:ID_INPUT_MOUSE=1\n");
        EXPECT_FALSE(joystickPresent((dir / "input").string(), (dir / "udev").string()));
        test::writeFile(dir / "udev" / "c13:71", "E:ID_INPUT=1\nE:ID_INPUT_JOYSTICK=1\n");
        EXPECT_TRUE(joystickPresent((dir / "input").string(), (dir / "udev").string()));
    }

    // Plugged in while the launcher runs: SDL comes with the pad.
    using std::chrono::milliseconds;
    test::TempDir later;
    std::filesystem::create_directories(later / "input");
    PadInput input((later / "input").string());
    ASSERT_TRUE(input.start());
    input.read(milliseconds(0));
    EXPECT_FALSE(input.sdlLoaded()) << "no pad, no SDL";
    test::writeFile(later / "input" / "js0", "");
    input.read(milliseconds(100));
    EXPECT_TRUE(input.sdlLoaded());
}

// A pad plugged in is looked for again and again while udev sets it up, then no more: nothing
// runs on a timer while no device comes.
TEST(PadInput, LooksForADeviceForAWhileAfterItsNodeAppears)
{
    using std::chrono::milliseconds;
    test::TempDir dir;
    PadInput input((dir / "input").string());
    std::string failure;
    if (!input.start(&failure))
        GTEST_SKIP() << "no SDL here: " << failure;
    input.read(milliseconds(0));
    EXPECT_EQ(input.nextLook(milliseconds(0)), std::nullopt) << "asleep without pads";
    ASSERT_EQ(::mkdir((dir / "input").c_str(), 0700), 0);
    input.read(milliseconds(1000));
    EXPECT_EQ(input.nextLook(milliseconds(1000)), milliseconds(100));
    EXPECT_EQ(input.nextLook(milliseconds(3900)), milliseconds(100));
    EXPECT_EQ(input.nextLook(milliseconds(4100)), std::nullopt);
}
