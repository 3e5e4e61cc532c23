/*
 * Tests the sysfs scan that finds ANT stick ttys by USB vendor and product id, the parser of id
 * lists, the parser of network keys, and a loaded library whose device count follows the scan.
 * FakeSysfs builds a throwaway tree under the temp folder. The tests hand its root either straight
 * to scanAntTtys or through QUORIX_ANT_SYSFS and QUORIX_ANT_USB_IDS. The library test sets and
 * clears those process-wide variables in turn, so each call sees the environment set just before
 * it.
 */
#include "platform/ant/AntUsbScan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "platform/ant/AntLibrary.h"
#include "platform/ant/AntNetworkKey.h"
#include "platform/ant/AntStickSettings.h"

namespace quorix {
namespace {

namespace fs = std::filesystem;

// A sysfs tree as the kernel lays it out for USB serial adapters: the tty's
// class entry links into the device tree, two levels below the USB device
// that carries idVendor/idProduct.
class FakeSysfs {
  public:
    // A random suffix keeps test processes running side by side from sharing a tree; class/tty
    // exists from the start, so a scan of an empty fake finds nothing rather than a missing
    // folder.
    FakeSysfs() {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("quorix-sysfs-" + std::to_string(rd()));
        fs::create_directories(root_ / "class" / "tty");
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    ~FakeSysfs() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // For usbPort "1-1" and tty "ttyUSB10" the node is
    // devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB10/tty/ttyUSB10, and the id files go into
    // devices/pci0000:00/usb1/1-1.
    void addUsbTty(const std::string& usbPort, const std::string& vendor, const std::string& product,
                   const std::string& tty) {
        const fs::path usbDevice = root_ / "devices" / "pci0000:00" / "usb1" / usbPort;
        const fs::path node = usbDevice / (usbPort + ":1.0") / tty / "tty" / tty;
        fs::create_directories(node);
        // The values end in a newline, so the scanner has to trim before it parses them.
        std::ofstream(usbDevice / "idVendor") << vendor << "\n";
        std::ofstream(usbDevice / "idProduct") << product << "\n";
        // The link is relative to class/tty, so it resolves inside this temporary root and never
        // into the real /sys.
        fs::create_directory_symlink(fs::relative(node, root_ / "class" / "tty"),
                                     root_ / "class" / "tty" / tty);
    }

    // A tty with no USB device and no idVendor file above it, which the scan must pass over.
    void addPlainTty(const std::string& tty) {
        const fs::path node = root_ / "devices" / "platform" / "serial8250" / "tty" / tty;
        fs::create_directories(node);
        fs::create_directory_symlink(fs::relative(node, root_ / "class" / "tty"),
                                     root_ / "class" / "tty" / tty);
    }

    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

TEST(AntUsbScan, FindsTheStickTtysInKernelOrder) {
    FakeSysfs sysfs;
    // ttyUSB10 is added before ttyUSB2 and still comes after it, so the order is numeric by suffix
    // and not by text, which would put ttyUSB10 first.
    sysfs.addUsbTty("1-1", "0fcf", "1008", "ttyUSB10");
    sysfs.addUsbTty("1-2", "0403", "6001", "ttyUSB0");  // some other USB serial adapter
    // Upper-case hex must match as well, because ids are compared as numbers.
    sysfs.addUsbTty("1-3", "0FCF", "1009", "ttyUSB2");
    sysfs.addPlainTty("ttyS0");

    // ttyUSB0 carries other ids and ttyS0 sits under no USB device, so neither is listed.
    EXPECT_EQ(scanAntTtys(sysfs.root(), defaultAntUsbIds()),
              (std::vector<std::string>{"ttyUSB2", "ttyUSB10"}));
    // A caller's own list replaces the defaults, so only the other adapter is found.
    const std::vector<AntUsbId> other{{0x0403, 0x6001}};
    EXPECT_EQ(scanAntTtys(sysfs.root(), other), (std::vector<std::string>{"ttyUSB0"}));

    AntStickSettings settings;
    settings.sysfsRoot = sysfs.root();
    // With no devicePaths set, stickPaths prefixes each scanned tty with /dev/.
    EXPECT_EQ(settings.stickPaths(), (std::vector<std::string>{"/dev/ttyUSB2", "/dev/ttyUSB10"}));
    settings.devicePaths = {"/dev/pts/7"};
    // Paths that are given win, and the scan is not used.
    EXPECT_EQ(settings.stickPaths(), (std::vector<std::string>{"/dev/pts/7"}));
}

TEST(AntUsbScan, MissingOrBrokenTreeFindsNothing) {
    // A root that does not exist gives an empty list, not an error.
    EXPECT_TRUE(scanAntTtys("/nonexistent/sysfs", defaultAntUsbIds()).empty());
    FakeSysfs sysfs;
    // A vendor file that does not parse as hex makes the device not match.
    sysfs.addUsbTty("1-1", "zzzz", "1008", "ttyUSB0");
    EXPECT_TRUE(scanAntTtys(sysfs.root(), defaultAntUsbIds()).empty());
}

TEST(AntUsbScan, TheLibraryCountsTheSticksOfTheScan) {
    FakeSysfs sysfs;
    sysfs.addUsbTty("1-1", "0fcf", "1008", "ttyUSB0");
    sysfs.addUsbTty("1-2", "0fcf", "1008", "ttyUSB1");
    std::string error;
    // The count is read afresh on each call below, so changing the environment takes effect
    // without loading the library again.
    const auto library = AntLibrary::load(AntLibrary::stickFile(QUORIX_ANT_LIBRARY_DIR, 0), error);
    ASSERT_TRUE(library) << error;
    ::unsetenv("QUORIX_ANT_DEVICES");
    struct Case {
        const char* ids;  // nullptr: the defaults
        std::uint32_t count;
    };
    // The defaults find both sticks, a list without their pair finds none, and a list that
    // contains it finds both.
    const Case cases[] = {{nullptr, 2}, {"1234:5678", 0}, {"1234:5678,0fcf:1008", 2}};
    for (const auto& c : cases) {
        ::setenv("QUORIX_ANT_SYSFS", sysfs.root().c_str(), 1);
        if (c.ids)
            ::setenv("QUORIX_ANT_USB_IDS", c.ids, 1);
        else
            ::unsetenv("QUORIX_ANT_USB_IDS");
        EXPECT_EQ(library->functions().ANT_GetNumDevices(), c.count) << (c.ids ? c.ids : "defaults");
    }
    ::setenv("QUORIX_ANT_SYSFS", "/nonexistent/sysfs", 1);
    // A broken root counts zero sticks.
    EXPECT_EQ(library->functions().ANT_GetNumDevices(), 0u);
    ::unsetenv("QUORIX_ANT_SYSFS");
    ::unsetenv("QUORIX_ANT_USB_IDS");
}

// Each entry is four hex digits, a colon and four hex digits, in any case. One trailing comma is
// accepted. An empty text or any bad entry rejects the whole list.
TEST(AntUsbScan, ParsesIdLists) {
    struct Case {
        const char* text;
        std::optional<std::vector<AntUsbId>> ids;
    };
    const Case cases[] = {
        {"0fcf:1008", std::vector<AntUsbId>{{0x0fcf, 0x1008}}},
        {"0FCF:1008,1234:abcd", std::vector<AntUsbId>{{0x0fcf, 0x1008}, {0x1234, 0xabcd}}},
        {"", std::nullopt},
        {"0fcf", std::nullopt},
        {"0fcf:", std::nullopt},
        {"0fcf:10080", std::nullopt},
        {"0fcf:1008,", std::vector<AntUsbId>{{0x0fcf, 0x1008}}},
        {"xyz:1008", std::nullopt},
        {"0fcf:1008,bad", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseAntUsbIds(c.text), c.ids) << '"' << c.text << '"';
}

TEST(AntNetworkKey, ParsesSixteenHexDigitsWithOptionalSeparators) {
    struct Case {
        const char* text;
        bool valid;
    };
    // Sixteen hex digits, with the pairs optionally split by "-", ":" or a space; fifteen,
    // seventeen or a non-hex digit are rejected.
    const Case cases[] = {
        {"0123456789ABCDEF", true},        {"01-23-45-67-89-ab-cd-ef", true},
        {"01:23:45:67:89:AB:CD:EF", true}, {"01 23 45 67 89 AB CD EF", true},
        {"0123456789ABCDE", false},        {"0123456789ABCDEF0", false},
        {"0123456789ABCDEG", false},       {"", false},
    };
    for (const auto& c : cases) {
        const auto key = AntNetworkKey::parse(c.text);
        ASSERT_EQ(key.has_value(), c.valid) << '"' << c.text << '"';
        if (key) {
            // The bytes follow the text from left to right, so "01" becomes the first byte.
            EXPECT_EQ(key->bytes(),
                      (std::array<std::uint8_t, 8>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
        }
    }
}

}  // namespace
}  // namespace quorix
