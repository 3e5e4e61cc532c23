/*
 * Keeps a device's answer queue, its request flag and its last answer in step: every read or write
 * of the flag and the last answer runs inside the queue's WithLock, so they change together with
 * the entries. StartTimer and StopTimer switch the worker's periodic requests.
 */
#include "engine/device/DeviceAnswerOps.h"

#include "engine/device/Device.h"

namespace quorix {

// A single answer goes through the parts path as a one-element span.
void AddAntwort(tDevice& device, std::string text, bool isEndChars) {
    AddAntwortParts(device, std::span<const std::string>(&text, 1), isEndChars);
}

void AddAntwortParts(tDevice& device, std::span<const std::string> parts, bool isEndChars) {
    if (parts.empty()) return;
    device.LstAntworten.WithLock([&](std::deque<tAntwort>& entries) {
        // Copied before clearing, so the answer is recorded as answering the request that was
        // pending.
        device.MsgAnforderung = device.WasAnforderung;
        device.WasAnforderung = false;
        device.MsgAntwort = parts.back();
        // Index of this answer's first part; it exists because empty spans return early. With 2
        // queued entries and 3 parts, entries 2 and 3 get the more-parts flag, entry 4 gets the
        // flag chosen by `isEndChars`, and only entry 2 carries Unrequested.
        const std::size_t first = entries.size();
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) entries.push_back({parts[i], kAntwortMoreParts});
        entries.push_back({parts.back(), isEndChars ? kAntwortLastPart : kAntwortMoreParts});
        entries[first].Unrequested = !device.MsgAnforderung;
    });
}

std::string GetLastAntwort(tDevice& device, int& param) {
    const auto oldest = device.LstAntworten.Oldest();
    // An empty queue gives flag 0 and an empty text.
    param = oldest ? oldest->Param : 0;
    return oldest ? oldest->Text : std::string();
}

void ClearLastAntwort(tDevice& device) {
    device.LstAntworten.RemoveOldest();
}

void SetWasAnforderung(tDevice& device, bool value) {
    device.LstAntworten.WithLock([&](std::deque<tAntwort>&) { device.WasAnforderung = value; });
}

bool WasAnforderung(tDevice& device) {
    return device.LstAntworten.WithLock([&](std::deque<tAntwort>&) { return device.WasAnforderung; });
}

std::string MsgAntwort(tDevice& device, bool* msgAnforderung) {
    return device.LstAntworten.WithLock([&](std::deque<tAntwort>&) {
        if (msgAnforderung != nullptr) *msgAnforderung = device.MsgAnforderung;
        return device.MsgAntwort;
    });
}

void StartTimer(tDevice& device, std::uint64_t nowMs) {
    // Emptied first, so answers from before the start are not drained as results of this run.
    device.LstAntworten.Clear();
    device.CycleStopped = false;
    device.NextAnforderTick = nowMs;
    device.TimerAnforderActive = true;
    // The worker may be asleep until its next deadline: the first request
    // is due now.
    device.WorkerWake.Notify();
}

void StopTimer(tDevice& device) {
    device.NextAnforderTick = 0;
    device.TimerAnforderActive = false;
}

}  // namespace quorix
