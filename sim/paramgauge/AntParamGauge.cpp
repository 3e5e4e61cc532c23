/*
 * Simulates the gauge side of a radio parameter exchange. answer() reads the set number and
 * command letter from a 10-byte message, records the message, and then either stores written bytes
 * or copies stored ones into a reply. answerOnAir() wraps answer() for 8-byte stick payloads by
 * shifting bytes. The other methods let a test read the stored state, change the lock bytes or
 * mark letters as refused. Each member function takes mutex_, except answerOnAir, which locks
 * through answer().
 */
#include "sim/paramgauge/AntParamGauge.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace quorix {

AntParamGauge::AntParamGauge() {
    // Stores the bit pattern of the float 1.5, low byte first, so a 'G' read returns those four
    // bytes until a 'G' write replaces them.
    const auto raw = std::bit_cast<std::uint32_t>(1.5f);
    for (std::size_t i = 0; i < 4; ++i) factor_[i] = static_cast<std::uint8_t>((raw >> (8 * i)) & 0xFF);
}

std::vector<AntParamGauge::Message> AntParamGauge::answer(const Message& m) {
    std::lock_guard lock(mutex_);
    received_.push_back(m);
    // The set number sits in the top three bits of byte 1. Numbers 1 to 3 pick sets_[0] to
    // sets_[2], and anything else (0 or 4 to 7) falls back to the first set. The answer still
    // carries the number received, shifted left by one, in byte 2.
    const int setNo = m[1] >> 5;
    Set& s = sets_[static_cast<std::size_t>(setNo >= 1 && setNo <= 3 ? setNo - 1 : 0)];
    Message a{};
    a[2] = static_cast<std::uint8_t>((setNo & 7) << 1);
    const std::uint8_t letter = m[2];
    // A read has '?' in byte 3, and the unit request also counts as a read when byte 3 is zero.
    const bool read = m[3] == '?' || (letter == 'U' && m[3] == 0);
    // A refused letter gets 'E' for reads and writes alike, and nothing is stored.
    if (std::find(refused_.begin(), refused_.end(), letter) != refused_.end()) {
        a[3] = 'E';
        return {a};
    }
    auto put = [&a](const std::array<std::uint8_t, 5>& v) { std::copy(v.begin(), v.end(), a.begin() + 4); };
    // Writes take five value bytes starting at byte 3, while reads put them back starting at byte
    // 4.
    auto take = [&m](std::array<std::uint8_t, 5>& v) { std::copy(m.begin() + 3, m.begin() + 8, v.begin()); };
    if (!read) {
        switch (letter) {
            case 'R':
                // Stored as a character: a written 3 becomes '3', which the 'R' read returns
                // unchanged. The 'l' case below does the reverse and stores '5' as 5.
                resolution_ = static_cast<std::uint8_t>(m[3] + '0');
                break;
            case 'P':
                take(s.Preset);
                break;
            case 'Y':
                take(s.Tol0);
                break;
            case 'Z':
                take(s.Tol1);
                break;
            case 'W':
                s.TolW = m[3];
                s.TolWMode = m[4] != 0 ? m[4] : ' ';
                break;
            case 'K':
                std::copy(m.begin() + 4, m.begin() + 7, lock_.begin());
                break;
            case 'O':
                std::copy(m.begin() + 3, m.begin() + 6, off_.begin());
                break;
            case 'G':
                std::copy(m.begin() + 4, m.begin() + 8, factor_.begin());
                break;
            case 'B':
                std::copy(m.begin() + 3, m.begin() + 7, mode_.begin());
                break;
            case 'H':
                direction_ = m[3];
                break;
            case 's':
                scale_ = m[3];
                break;
            case 'l':
                ledTime_ = static_cast<std::uint8_t>(m[3] - '0');
                break;
            // An unknown write letter gets no answer at all, not even 'E'.
            default:
                return {};
        }
        a[3] = 'A';
        return {a};
    }
    switch (letter) {
        case 'U':
            a[3] = 'M';
            a[4] = 'M';
            break;
        case 'R':
            a[4] = resolution_;
            break;
        case 'P':
            put(s.Preset);
            break;
        case 'X': {
            put(s.Tol0);
            // The second answer starts as a copy of the first, so both carry the same set number.
            // They differ only in the limit bytes: Tol0 in the first, Tol1 in the second.
            Message second = a;
            std::copy(s.Tol1.begin(), s.Tol1.end(), second.begin() + 4);
            return {a, second};
        }
        case 'W':
            a[3] = 'T';
            a[4] = 'W';
            a[5] = s.TolW;
            a[6] = s.TolWMode;
            break;
        case 'K':
            std::copy(lock_.begin(), lock_.end(), a.begin() + 4);
            break;
        case 'O':
            std::copy(off_.begin(), off_.end(), a.begin() + 3);
            break;
        case 'G':
            std::copy(factor_.begin(), factor_.end(), a.begin() + 5);
            break;
        case 'B':
            std::copy(mode_.begin(), mode_.end(), a.begin() + 4);
            break;
        case 'H':
            a[4] = direction_;
            break;
        case 's':
            a[4] = scale_;
            break;
        case 'l':
            a[4] = ledTime_;
            break;
        default:
            return {};
    }
    return {a};
}

std::vector<AntParamGauge::Payload> AntParamGauge::answerOnAir(const Payload& payload) {
    if (payload[2] == 0) return {};
    Message m{};
    std::copy(payload.begin(), payload.end(), m.begin());
    std::vector<Payload> out;
    for (const Message& a : answer(m)) {
        Payload p{};
        // Drops answer bytes 0 and 9, so a 'P' read's value in answer bytes 4 to 8 arrives as
        // payload bytes 3 to 7.
        std::copy(a.begin() + 1, a.begin() + 9, p.begin());
        out.push_back(p);
    }
    return out;
}

std::vector<AntParamGauge::Message> AntParamGauge::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

void AntParamGauge::refuse(std::uint8_t letter) {
    std::lock_guard lock(mutex_);
    refused_.push_back(letter);
}

// index is 0 to 2, the position in sets_, not the set number 1 to 3 that messages carry.
AntParamGauge::Set AntParamGauge::set(int index) const {
    std::lock_guard lock(mutex_);
    return sets_[static_cast<std::size_t>(index)];
}

std::array<std::uint8_t, 3> AntParamGauge::lock() const {
    std::lock_guard lock(mutex_);
    return lock_;
}

void AntParamGauge::setLock(std::array<std::uint8_t, 3> lock) {
    std::lock_guard guard(mutex_);
    lock_ = lock;
}

}  // namespace quorix
