// The exported C interface: each function forwards to the process-wide
// library object. Nothing C++ crosses the boundary: exceptions end here.
#include <new>

#include "probelib/ProbeLibrary.h"
#include "probelib/SimulationSetting.h"
#include "probelib/UsbBusFactory.h"
#include "probelib/Zelbrin.h"

namespace quorix {

namespace {

// Function-local statics are built on the first exported call, with initialisation that the
// language makes thread-safe, and destroyed in reverse order. The clock is built first, so it
// outlives the library that receives its address. Bus creation and the simulation setting are
// passed as functions, so they run only when the library calls them.
ProbeLibrary& theLibrary() {
    static const SteadyProbeClock clock;
    static ProbeLibrary library(ProbeLibrary::Environment{
        [] { return createUsbBus(); },
        &clock,
        [] { return readProbeSimulationMode(probeSettingsFile()); },
        usbLayerVersion(),
        usbRealtimeThreads(),
    });
    return library;
}

// Every exported entry goes through this function. An allocation failure becomes
// QZV_ERR_OUT_OF_MEMORY and any other exception becomes QZV_ERR_FAILED, so no exception unwinds
// into a C caller. theLibrary() is called inside the try, so a throwing library constructor is
// caught too. The next call then tries the construction again, as the language does for a static
// whose initialiser threw.
template <class F>
std::int32_t guarded(F&& f) noexcept {
    try {
        return f(theLibrary());
    } catch (const std::bad_alloc&) {
        return QZV_ERR_OUT_OF_MEMORY;
    } catch (...) {
        return QZV_ERR_FAILED;
    }
}

}  // namespace

}  // namespace quorix

using quorix::guarded;
using quorix::ProbeLibrary;

extern "C" {

// The lambdas capture the arguments by reference and pass pointers on unchecked; this layer only
// converts exceptions.
QZV_API int32_t qzvInitializeLibrary(int32_t* count) {
    return guarded([&](ProbeLibrary& l) { return l.initialize(count); });
}
// The library is also reached through theLibrary(), so calling this before anything else first
// constructs the library.
QZV_API int32_t qzvFreeLibrary(void) {
    return guarded([](ProbeLibrary& l) { return l.free(); });
}
QZV_API int32_t qzvGetDevice(int32_t index, uint8_t* record) {
    return guarded([&](ProbeLibrary& l) { return l.getDevice(index, record); });
}
QZV_API int32_t qzvGetVersion(int32_t* version) {
    return guarded([&](ProbeLibrary& l) { return l.getVersion(version); });
}
QZV_API int32_t qzvOpen(uint8_t* record, uint32_t flags) {
    return guarded([&](ProbeLibrary& l) { return l.open(record, flags); });
}
QZV_API int32_t qzvClose(uint8_t* record) {
    return guarded([&](ProbeLibrary& l) { return l.close(record); });
}
QZV_API int32_t qzvGetPolynom(qzvHandle probe, double* coefficients) {
    return guarded([&](ProbeLibrary& l) { return l.getPolynom(probe, coefficients); });
}
QZV_API int32_t qzvGetConfigData(qzvHandle probe, char* buffer, int32_t* length) {
    return guarded([&](ProbeLibrary& l) { return l.getConfigData(probe, buffer, length); });
}
QZV_API int32_t qzvSetConfigData(qzvHandle probe, const char* text, int32_t length, const char* name) {
    return guarded([&](ProbeLibrary& l) { return l.setConfigData(probe, text, length, name); });
}
QZV_API int32_t qzvGetCorrectionData(qzvHandle probe, char* buffer, int32_t* length) {
    return guarded([&](ProbeLibrary& l) { return l.getCorrectionData(probe, buffer, length); });
}
QZV_API int32_t qzvSetCorrectionData(qzvHandle probe, const char* text, int32_t length) {
    return guarded([&](ProbeLibrary& l) { return l.setCorrectionData(probe, text, length); });
}
QZV_API int32_t qzvUpdateFirmware(qzvHandle probe, const uint8_t* image, int32_t length) {
    return guarded([&](ProbeLibrary& l) { return l.updateFirmware(probe, image, length); });
}
// The probe array and value buffer are forwarded as given; count alone tells the library how many
// entries to use.
QZV_API int32_t qzvPollData(int32_t count, const qzvHandle* probes, double* values) {
    return guarded([&](ProbeLibrary& l) { return l.pollData(count, probes, values); });
}
// user is handed on untouched with the callback and the probe set.
QZV_API int32_t qzvRegisterDataCallback(qzvDataCallback callback, int32_t count, const qzvHandle* probes,
                                        void* user) {
    return guarded([&](ProbeLibrary& l) { return l.registerDataCallback(callback, count, probes, user); });
}
QZV_API int32_t qzvUnregisterDataCallback(void) {
    return guarded([](ProbeLibrary& l) { return l.unregisterDataCallback(); });
}
QZV_API int32_t qzvRegisterErrorCallback(qzvErrorCallback callback) {
    return guarded([&](ProbeLibrary& l) { return l.registerErrorCallback(callback); });
}
QZV_API int32_t qzvUnregisterErrorCallback(void) {
    return guarded([](ProbeLibrary& l) { return l.unregisterErrorCallback(); });
}

}  // extern "C"
