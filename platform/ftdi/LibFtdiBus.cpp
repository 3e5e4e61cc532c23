#include "platform/ftdi/LibFtdiBus.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ftdi/FtdiBulkReader.h"
#include "platform/ftdi/FtdiInput.h"
#include "platform/ftdi/UsbEventThread.h"

namespace quorix {

namespace {

constexpr std::uint16_t kFtdiVendor = 0x0403;
constexpr std::uint32_t kOpenFlag = 1;

// The D2XX chip type for the chip release number (bcdDevice).
std::uint32_t chipType(std::uint16_t bcdDevice) {
    switch (bcdDevice) {
        case 0x0200:
            return 1;  // AM
        case 0x0400:
            return 0;  // BM
        case 0x0500:
            return 4;  // 2232C
        case 0x0600:
            return 5;  // 232R
        case 0x0700:
            return 6;  // 2232H
        case 0x0800:
            return 7;  // 4232H
        case 0x0900:
            return 8;  // 232H
        case 0x1000:
            return 9;  // X series
        default:
            return 3;  // unknown
    }
}

// Reads one string descriptor; empty when the device has none.
bool readString(libusb_device_handle* usb, std::uint8_t index, std::string& text) {
    text.clear();
    if (index == 0) return true;
    unsigned char buffer[256] = {};
    const int n = libusb_get_string_descriptor_ascii(usb, index, buffer, sizeof buffer - 1);
    if (n < 0) return false;
    const unsigned char* end = std::find(buffer, buffer + n, 0);
    text.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(end - buffer));
    return true;
}

}  // namespace

FtStatus libFtdiStatus(LibFtdiCall call, int rc) {
    if (rc >= 0) return FT_OK;
    switch (call) {
        case LibFtdiCall::Open:
            return rc == -3 ? FT_DEVICE_NOT_FOUND : FT_DEVICE_NOT_OPENED;
        case LibFtdiCall::Transfer:
            if (rc == LIBUSB_ERROR_TIMEOUT) return FT_OK;
            if (rc == LIBUSB_ERROR_NO_MEM) return FT_INSUFFICIENT_RESOURCES;
            return FT_IO_ERROR;
        case LibFtdiCall::Control:
            return FT_IO_ERROR;
    }
    return FT_OTHER_ERROR;
}

// One chip interface as the last listNumber() saw it.
struct ListEntry {
    std::uint8_t bus = 0;
    std::uint8_t address = 0;
    std::uint16_t product = 0;
    std::uint16_t release = 0;
    int interfaceIndex = 0;  // 0 = A
    int interfaceCount = 1;
};

// An open chip interface with its receive buffer, which the bulk-in
// transfers kept submitted on it fill.
struct OpenDevice {
    std::mutex mutex;
    ftdi_context* ctx = nullptr;
    // Shared with the reader, which a lost transfer keeps alive beyond this.
    std::shared_ptr<FtdiInput> input = std::make_shared<FtdiInput>();
    std::unique_ptr<FtdiBulkReader> reader;
    UsbEventThread* events = nullptr;  // the bus's, while the reader runs
    std::uint32_t readTimeoutMs = 0;
    ListEntry entry;
    // A transfer did not come back at close: libusb may still write to it,
    // so the chip's handle is kept open for good too.
    bool transferLost = false;

    ~OpenDevice() {
        stopReading();
        if (transferLost) return;
        if (ctx) {
            ftdi_usb_close(ctx);
            ftdi_free(ctx);
        }
    }

    // Starts the transfers on the chip just opened; a status when they
    // cannot run, so the open fails rather than giving a cable that would
    // never report its input.
    FtStatus startReading(UsbEventThread& thread) {
        // libftdi names the endpoints from the chip's side; the bulk-in one
        // is the one with the direction bit.
        const int endpoint = (ctx->out_ep & LIBUSB_ENDPOINT_IN) ? ctx->out_ep : ctx->in_ep;
        if (!(endpoint & LIBUSB_ENDPOINT_IN) || ctx->max_packet_size <= 2) return FT_OTHER_ERROR;
        try {
            thread.addUser();
        } catch (const std::exception&) {
            return FT_INSUFFICIENT_RESOURCES;
        }
        events = &thread;
        reader = std::make_unique<FtdiBulkReader>(ctx->usb_dev, static_cast<unsigned char>(endpoint),
                                                  ctx->max_packet_size, input);
        const int rc = reader->start();
        if (rc == 0) return FT_OK;
        stopReading();
        return rc == LIBUSB_ERROR_NO_DEVICE ? FT_DEVICE_NOT_OPENED : libFtdiStatus(LibFtdiCall::Transfer, rc);
    }

    // Ends the transfers and drops the wake-up: once this returns nothing
    // calls the user any more. A reader whose transfer did not come back is
    // kept for good (deliberately leaked), as libusb may still complete it.
    void stopReading() {
        input->setWake({});
        if (reader && !reader->stop()) {
            static_cast<void>(reader.release());
            transferLost = true;
        }
        reader.reset();
        if (events) {
            events->removeUser();
            events = nullptr;
        }
    }
};

struct LibFtdiBus::Impl {
    // Guards the list, the open handles, the entries being opened and the
    // handle numbers, and is held only while they are looked at or changed:
    // never during USB traffic (scans, string reads, opening a chip), so
    // opening one cable does not hold up calls on the others, which look
    // their handle up under it.
    std::mutex mutex;
    std::once_flag usbOnce;
    libusb_context* usb = nullptr;
    std::vector<ListEntry> list;
    std::map<FtHandle, std::shared_ptr<OpenDevice>> open;
    std::vector<ListEntry> opening;  // opened right now, outside the lock
    FtHandle nextHandle = 1;
    // Handles the transfers of every open cable; made with the context.
    std::unique_ptr<UsbEventThread> events;

    ~Impl() {
        open.clear();
        events.reset();
        if (usb) libusb_exit(usb);
    }

    // The libusb context for listing; null when this machine has no USB.
    libusb_context* context() {
        std::call_once(usbOnce, [this] {
            if (libusb_init(&usb) != 0)
                usb = nullptr;
            else
                events = std::make_unique<UsbEventThread>(usb);
        });
        return usb;
    }

    std::vector<ListEntry> scan() {
        std::vector<ListEntry> found;
        libusb_context* ctx = context();
        if (!ctx) return found;
        libusb_device** devices = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &devices);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(devices[i], &desc) != 0 || desc.idVendor != kFtdiVendor)
                continue;
            int interfaces = 1;
            libusb_config_descriptor* config = nullptr;
            if (libusb_get_active_config_descriptor(devices[i], &config) == 0 ||
                libusb_get_config_descriptor(devices[i], 0, &config) == 0) {
                interfaces = std::clamp<int>(config->bNumInterfaces, 1, 4);
                libusb_free_config_descriptor(config);
            }
            for (int k = 0; k < interfaces; ++k)
                found.push_back(ListEntry{libusb_get_bus_number(devices[i]),
                                          libusb_get_device_address(devices[i]), desc.idProduct,
                                          desc.bcdDevice, k, interfaces});
        }
        if (n >= 0) libusb_free_device_list(devices, 1);
        return found;
    }

    // Serial number and description of a listed entry, read from the device.
    FtStatus strings(const ListEntry& entry, std::string& serial, std::string& description) {
        serial.clear();
        description.clear();
        libusb_context* ctx = context();
        if (!ctx) return FT_DEVICE_NOT_FOUND;
        libusb_device** devices = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &devices);
        FtStatus status = FT_DEVICE_NOT_FOUND;
        for (ssize_t i = 0; i < n; ++i) {
            if (libusb_get_bus_number(devices[i]) != entry.bus ||
                libusb_get_device_address(devices[i]) != entry.address)
                continue;
            libusb_device_descriptor desc{};
            libusb_device_handle* usb = nullptr;
            if (libusb_get_device_descriptor(devices[i], &desc) != 0) {
                status = FT_DEVICE_NOT_OPENED;
                break;
            }
            if (const int rc = libusb_open(devices[i], &usb); rc != 0) {
                // A device node this user may not open stays so: no retry helps.
                status = rc == LIBUSB_ERROR_ACCESS ? FT_NO_ACCESS : FT_DEVICE_NOT_OPENED;
                break;
            }
            const bool ok =
                readString(usb, desc.iSerialNumber, serial) && readString(usb, desc.iProduct, description);
            libusb_close(usb);
            status = ok ? FT_OK : FT_IO_ERROR;
            break;
        }
        if (n >= 0) libusb_free_device_list(devices, 1);
        if (status == FT_OK && entry.interfaceCount > 1) {
            const char letter = static_cast<char>('A' + entry.interfaceIndex);
            if (!serial.empty()) serial += letter;
            description += ' ';
            description += letter;
        }
        if (status != FT_OK) {
            serial.clear();
            description.clear();
        }
        return status;
    }

    static bool sameEntry(const ListEntry& a, const ListEntry& b) {
        return a.bus == b.bus && a.address == b.address && a.interfaceIndex == b.interfaceIndex;
    }

    // Under the lock.
    bool isOpen(const ListEntry& entry) const {
        return std::any_of(open.begin(), open.end(),
                           [&](const auto& item) { return sameEntry(item.second->entry, entry); });
    }
    bool inUse(const ListEntry& entry) const {
        return isOpen(entry) || std::any_of(opening.begin(), opening.end(),
                                            [&](const ListEntry& e) { return sameEntry(e, entry); });
    }

    // Opens a chip interface: the lock only reserves the entry before and
    // registers the handle after; the USB work in between runs without it.
    FtStatus openEntry(const ListEntry& entry, FtHandle& handle) {
        handle = 0;
        {
            std::lock_guard lock(mutex);
            if (inUse(entry)) return FT_DEVICE_NOT_OPENED;
            opening.push_back(entry);
        }
        auto device = std::make_shared<OpenDevice>();
        device->entry = entry;
        libusb_context* usb = context();
        const FtStatus status = usb ? openChip(*device, usb, *events) : FT_DEVICE_NOT_FOUND;
        std::lock_guard lock(mutex);
        std::erase_if(opening, [&](const ListEntry& e) { return sameEntry(e, entry); });
        if (status != FT_OK) return status;
        handle = nextHandle++;
        if (nextHandle == 0) nextHandle = 1;
        open.emplace(handle, std::move(device));
        return FT_OK;
    }

    // Opens the chip in the bus's own libusb context (the one its event
    // thread serves), not in the one libftdi makes for each of its contexts.
    static FtStatus openChip(OpenDevice& device, libusb_context* usb, UsbEventThread& events) {
        const ListEntry& entry = device.entry;
        device.ctx = ftdi_new();
        if (!device.ctx) return FT_INSUFFICIENT_RESOURCES;
        if (entry.interfaceCount > 1)
            ftdi_set_interface(device.ctx, static_cast<ftdi_interface>(INTERFACE_A + entry.interfaceIndex));
        // The kernel's serial driver holds the interface; take it for as long
        // as the handle is open and give it back at close.
        device.ctx->module_detach_mode = AUTO_DETACH_REATACH_SIO_MODULE;
        int rc = -3;  // the device is gone
        libusb_device** devices = nullptr;
        const ssize_t n = libusb_get_device_list(usb, &devices);
        for (ssize_t i = 0; i < n; ++i)
            if (libusb_get_bus_number(devices[i]) == entry.bus &&
                libusb_get_device_address(devices[i]) == entry.address) {
                rc = ftdi_usb_open_dev(device.ctx, devices[i]);
                break;
            }
        if (n >= 0) libusb_free_device_list(devices, 1);
        if (rc < 0) {
            ftdi_free(device.ctx);
            device.ctx = nullptr;
            return libFtdiStatus(LibFtdiCall::Open, rc);
        }
        device.ctx->usb_write_timeout = static_cast<int>(kDefaultWriteTimeoutMs);
        return device.startReading(events);
    }

    // A copy of listed entry `index`, taken under the lock.
    bool listed(std::uint32_t index, ListEntry& entry) {
        std::lock_guard lock(mutex);
        if (index >= list.size()) return false;
        entry = list[index];
        return true;
    }

    std::shared_ptr<OpenDevice> find(FtHandle handle) {
        std::lock_guard lock(mutex);
        auto it = open.find(handle);
        return it == open.end() ? nullptr : it->second;
    }
};

LibFtdiBus::LibFtdiBus() : impl_(std::make_unique<Impl>()) {}
LibFtdiBus::~LibFtdiBus() = default;

FtStatus LibFtdiBus::listNumber(std::uint32_t& count) {
    std::vector<ListEntry> found = impl_->scan();
    std::lock_guard lock(impl_->mutex);
    impl_->list = std::move(found);
    count = static_cast<std::uint32_t>(impl_->list.size());
    return FT_OK;
}

FtStatus LibFtdiBus::listByIndex(std::uint32_t index, FtListField field, std::string& text) {
    text.clear();
    ListEntry entry;
    if (!impl_->listed(index, entry)) return FT_DEVICE_NOT_FOUND;
    std::string serial, description;
    const FtStatus status = impl_->strings(entry, serial, description);
    if (status == FT_OK) text = field == FtListField::SerialNumber ? serial : description;
    return status;
}

FtStatus LibFtdiBus::getDeviceInfoDetail(std::uint32_t index, FtDeviceInfo& info) {
    info = {};
    ListEntry entry;
    bool isOpen = false;
    {
        std::lock_guard lock(impl_->mutex);
        if (index >= impl_->list.size()) return FT_DEVICE_NOT_FOUND;
        entry = impl_->list[index];
        isOpen = impl_->isOpen(entry);
    }
    info.flags = isOpen ? kOpenFlag : 0;
    info.type = chipType(entry.release);
    info.id = (std::uint32_t{kFtdiVendor} << 16) | entry.product;
    info.locId = (std::uint32_t{entry.bus} << 16) | (std::uint32_t{entry.address} << 4) |
                 static_cast<std::uint32_t>(entry.interfaceIndex);
    return impl_->strings(entry, info.serialNumber, info.description);
}

FtStatus LibFtdiBus::open(std::uint32_t index, FtHandle& handle) {
    handle = 0;
    ListEntry entry;
    if (!impl_->listed(index, entry)) return FT_DEVICE_NOT_FOUND;
    return impl_->openEntry(entry, handle);
}

FtStatus LibFtdiBus::openEx(std::string_view arg, std::uint32_t flags, FtHandle& handle) {
    handle = 0;
    if (flags != FT_OPEN_BY_SERIAL_NUMBER && flags != FT_OPEN_BY_DESCRIPTION) return FT_INVALID_PARAMETER;
    // Looks at the devices present now: the caller's index list may be stale.
    for (const ListEntry& entry : impl_->scan()) {
        std::string serial, description;
        if (impl_->strings(entry, serial, description) != FT_OK) continue;
        if ((flags == FT_OPEN_BY_SERIAL_NUMBER ? serial : description) != arg) continue;
        return impl_->openEntry(entry, handle);
    }
    return FT_DEVICE_NOT_FOUND;
}

FtStatus LibFtdiBus::close(FtHandle handle) {
    std::shared_ptr<OpenDevice> device;
    {
        std::lock_guard lock(impl_->mutex);
        auto it = impl_->open.find(handle);
        if (it == impl_->open.end()) return FT_INVALID_HANDLE;
        device = std::move(it->second);
        impl_->open.erase(it);
    }
    // Waits for a call still running on the handle and ends the transfers,
    // so the wake-up is not called once this returns; the last owner closes.
    std::lock_guard lock(device->mutex);
    device->stopReading();
    return FT_OK;
}

namespace {

// Runs `call` on the open device under its lock; FT_INVALID_HANDLE when the
// handle is not open.
template <typename Call>
FtStatus withDevice(const std::shared_ptr<OpenDevice>& device, Call&& call) {
    if (!device) return FT_INVALID_HANDLE;
    std::lock_guard lock(device->mutex);
    return call(*device);
}

FtStatus control(int rc) {
    return libFtdiStatus(LibFtdiCall::Control, rc);
}

}  // namespace

FtStatus LibFtdiBus::resetDevice(FtHandle handle) {
    return withDevice(impl_->find(handle), [](OpenDevice& d) {
        d.input->clear();
        return control(ftdi_usb_reset(d.ctx));
    });
}

FtStatus LibFtdiBus::purge(FtHandle handle, std::uint32_t mask) {
    return withDevice(impl_->find(handle), [mask](OpenDevice& d) {
        FtStatus status = FT_OK;
        if (mask & FT_PURGE_RX) {
            status = control(ftdi_tciflush(d.ctx));
            d.input->clear();
        }
        if ((mask & FT_PURGE_TX) && status == FT_OK) status = control(ftdi_tcoflush(d.ctx));
        return status;
    });
}

FtStatus LibFtdiBus::setRts(FtHandle handle) {
    return withDevice(impl_->find(handle), [](OpenDevice& d) { return control(ftdi_setrts(d.ctx, 1)); });
}
FtStatus LibFtdiBus::clrRts(FtHandle handle) {
    return withDevice(impl_->find(handle), [](OpenDevice& d) { return control(ftdi_setrts(d.ctx, 0)); });
}
FtStatus LibFtdiBus::setDtr(FtHandle handle) {
    return withDevice(impl_->find(handle), [](OpenDevice& d) { return control(ftdi_setdtr(d.ctx, 1)); });
}
FtStatus LibFtdiBus::clrDtr(FtHandle handle) {
    return withDevice(impl_->find(handle), [](OpenDevice& d) { return control(ftdi_setdtr(d.ctx, 0)); });
}

FtStatus LibFtdiBus::setBaudRate(FtHandle handle, std::uint32_t baud) {
    return withDevice(impl_->find(handle), [baud](OpenDevice& d) {
        if (baud == 0 || baud > 12'000'000) return FT_INVALID_PARAMETER;
        const int rc = ftdi_set_baudrate(d.ctx, static_cast<int>(baud));
        return rc == -1 ? FT_INVALID_PARAMETER : control(rc);
    });
}

FtStatus LibFtdiBus::setDataCharacteristics(FtHandle handle, std::uint8_t wordLength, std::uint8_t stopBits,
                                            std::uint8_t parity) {
    return withDevice(impl_->find(handle), [=](OpenDevice& d) {
        if (wordLength != FT_BITS_7 && wordLength != FT_BITS_8) return FT_INVALID_PARAMETER;
        if (stopBits > FT_STOP_BITS_2 || parity > FT_PARITY_SPACE) return FT_INVALID_PARAMETER;
        return control(ftdi_set_line_property(d.ctx, static_cast<ftdi_bits_type>(wordLength),
                                              static_cast<ftdi_stopbits_type>(stopBits),
                                              static_cast<ftdi_parity_type>(parity)));
    });
}

FtStatus LibFtdiBus::setFlowControl(FtHandle handle, std::uint16_t flow, std::uint8_t xon,
                                    std::uint8_t xoff) {
    return withDevice(impl_->find(handle), [=](OpenDevice& d) {
        switch (flow) {
            case FT_FLOW_NONE:
                return control(ftdi_setflowctrl(d.ctx, SIO_DISABLE_FLOW_CTRL));
            case FT_FLOW_RTS_CTS:
                return control(ftdi_setflowctrl(d.ctx, SIO_RTS_CTS_HS));
            case FT_FLOW_DTR_DSR:
                return control(ftdi_setflowctrl(d.ctx, SIO_DTR_DSR_HS));
            case FT_FLOW_XON_XOFF:
                return control(ftdi_setflowctrl_xonxoff(d.ctx, xon, xoff));
            default:
                return FT_INVALID_PARAMETER;
        }
    });
}

FtStatus LibFtdiBus::setChars(FtHandle handle, std::uint8_t eventChar, bool eventEnabled,
                              std::uint8_t errorChar, bool errorEnabled) {
    return withDevice(impl_->find(handle), [=](OpenDevice& d) {
        const FtStatus status = control(ftdi_set_event_char(d.ctx, eventChar, eventEnabled ? 1 : 0));
        if (status != FT_OK) return status;
        return control(ftdi_set_error_char(d.ctx, errorChar, errorEnabled ? 1 : 0));
    });
}

FtStatus LibFtdiBus::setTimeouts(FtHandle handle, std::uint32_t readMs, std::uint32_t writeMs) {
    return withDevice(impl_->find(handle), [=](OpenDevice& d) {
        d.readTimeoutMs = readMs;
        d.ctx->usb_write_timeout = static_cast<int>(
            std::min<std::uint32_t>(writeMs == 0 ? kDefaultWriteTimeoutMs : writeMs, 3'600'000));
        return FT_OK;
    });
}

FtStatus LibFtdiBus::setLatencyTimer(FtHandle handle, std::uint8_t ms) {
    return withDevice(impl_->find(handle), [ms](OpenDevice& d) {
        if (ms == 0) return FT_INVALID_PARAMETER;
        return control(ftdi_set_latency_timer(d.ctx, ms));
    });
}

FtStatus LibFtdiBus::getLatencyTimer(FtHandle handle, std::uint8_t& ms) {
    ms = 0;
    return withDevice(impl_->find(handle), [&ms](OpenDevice& d) {
        unsigned char value = 0;
        const FtStatus status = control(ftdi_get_latency_timer(d.ctx, &value));
        if (status == FT_OK) ms = value;
        return status;
    });
}

FtStatus LibFtdiBus::getModemStatus(FtHandle handle, std::uint32_t& status) {
    status = 0;
    return withDevice(impl_->find(handle), [&status](OpenDevice& d) {
        if (d.input->failed()) return FT_IO_ERROR;
        // Every packet of the chip carries the lines; ask it only before the
        // first one came.
        if (d.input->status(status)) return FT_OK;
        unsigned short value = 0;
        const FtStatus result = control(ftdi_poll_modem_status(d.ctx, &value));
        if (result == FT_OK) status = value;
        return result;
    });
}

FtStatus LibFtdiBus::getBitMode(FtHandle handle, std::uint8_t& pins) {
    pins = 0;
    return withDevice(impl_->find(handle), [&pins](OpenDevice& d) {
        unsigned char value = 0;
        const FtStatus status = control(ftdi_read_pins(d.ctx, &value));
        if (status == FT_OK) pins = value;
        return status;
    });
}

FtStatus LibFtdiBus::getQueueStatus(FtHandle handle, std::uint32_t& rxBytes) {
    rxBytes = 0;
    return withDevice(impl_->find(handle), [&rxBytes](OpenDevice& d) {
        rxBytes = static_cast<std::uint32_t>(d.input->size());
        return d.input->failed() ? FT_IO_ERROR : FT_OK;
    });
}

FtStatus LibFtdiBus::write(FtHandle handle, std::span<const std::uint8_t> bytes, std::uint32_t& written) {
    written = 0;
    return withDevice(impl_->find(handle), [&](OpenDevice& d) {
        if (bytes.empty()) return FT_OK;
        if (bytes.size() > 0x7fffffffu) return FT_INVALID_PARAMETER;
        const int n = ftdi_write_data(d.ctx, bytes.data(), static_cast<int>(bytes.size()));
        if (n > 0) written = static_cast<std::uint32_t>(n);
        return libFtdiStatus(LibFtdiCall::Transfer, n);
    });
}

FtStatus LibFtdiBus::read(FtHandle handle, std::span<std::uint8_t> buffer, std::uint32_t& got) {
    got = 0;
    return withDevice(impl_->find(handle), [&](OpenDevice& d) {
        // This layer talks to the hardware in real time; the engine's clock
        // seam does not reach down here.
        const auto deadline = FtdiInput::Clock::now() + std::chrono::milliseconds(d.readTimeoutMs);
        std::size_t n = 0;
        const bool working = d.input->read(buffer, deadline, n);
        got = static_cast<std::uint32_t>(n);
        // What came before the cable failed is still handed out; the next
        // call reports the failure.
        return working || n > 0 ? FT_OK : FT_IO_ERROR;
    });
}

FtStatus LibFtdiBus::getComPortNumber(FtHandle handle, std::int32_t& number) {
    number = -1;
    return withDevice(impl_->find(handle), [&number](OpenDevice&) {
        number = kComPortNumber;
        return FT_OK;
    });
}

FtStatus LibFtdiBus::setInputWake(FtHandle handle, InputWake wake) {
    return withDevice(impl_->find(handle), [&wake](OpenDevice& d) {
        d.input->setWake(std::move(wake));
        return FT_OK;
    });
}

FtBus& systemFtBus() {
    static LibFtdiBus bus;
    return bus;
}

}  // namespace quorix
