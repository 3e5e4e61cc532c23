#pragma once

// The answer queue operations of a device and its request-timer switch.
// The queue is filled by the device's worker, the radio callback thread and
// the main thread, and drained by the main thread; every operation here holds
// the queue's lock for its whole duration, so the request flag and the last
// answer change together with the queue.

#include <cstdint>
#include <span>
#include <string>

namespace quorix {

class tDevice;

// Queues an answer: part flag 0 when `isEndChars` (the answer is complete),
// 1 when more parts follow. Remembers it as the last answer and whether it
// answered a request, and clears the request flag. The caller posts
// WM_NEWMW. An answer without a pending request is marked (tAntwort::
// Unrequested); the spreadsheet bookkeeping of such a value is the main
// thread's, done when it drains the queue (tRequestTriggers::ScanNewMwStr).
void AddAntwort(tDevice& device, std::string text, bool isEndChars);
// Queues the parts of one answer under one hold of the queue's lock, so the
// main thread never sees an answer half queued: every part but the last
// with the "more parts" flag, the last as AddAntwort queues it. Remembers
// the last part as the last answer. Nothing happens for no parts.
void AddAntwortParts(tDevice& device, std::span<const std::string> parts, bool isEndChars);

// The oldest entry and its part flag; empty and 0 when the queue is empty.
// Nothing is removed.
std::string GetLastAntwort(tDevice& device, int& param);
// Removes the oldest entry when there is one.
void ClearLastAntwort(tDevice& device);

// A request was sent whose answer has not been queued yet.
void SetWasAnforderung(tDevice& device, bool value);
bool WasAnforderung(tDevice& device);
// The last queued answer and whether it answered a request.
std::string MsgAntwort(tDevice& device, bool* msgAnforderung = nullptr);

// Starts the request timer: the queue is emptied and the first request is
// due at once.
void StartTimer(tDevice& device, std::uint64_t nowMs);
void StopTimer(tDevice& device);

}  // namespace quorix
