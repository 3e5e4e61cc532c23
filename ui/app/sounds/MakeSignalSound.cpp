// Writes one of the program's two signal sounds as a wave file (PCM, mono,
// 16 bit, 22050 Hz): "Mw" a short high tone after each delivered value,
// "End" two falling tones when a measuring cycle ends. Run at build time.
//
//   quorix_make_signal_sound Mw|End <file>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Tone {
    double hz;
    int ms;
};

// Each tone rises and falls over 5 ms, so it starts and ends without a click.
void appendTone(std::vector<std::int16_t>& samples, Tone tone, double volume) {
    const int count = kRate * tone.ms / 1000;
    const int ramp = kRate * 5 / 1000;
    for (int i = 0; i < count; ++i) {
        double gain = volume;
        if (i < ramp) gain *= static_cast<double>(i) / ramp;
        if (count - i < ramp) gain *= static_cast<double>(count - i) / ramp;
        const double v = std::sin(2.0 * kPi * tone.hz * i / kRate) * gain;
        samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767.0)));
    }
}

void put16(std::ofstream& out, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s Mw|End <file>\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    std::vector<std::int16_t> samples;
    if (kind == "Mw") {
        appendTone(samples, {1320.0, 120}, 0.5);
    } else if (kind == "End") {
        appendTone(samples, {988.0, 160}, 0.5);
        appendTone(samples, {0.0, 60}, 0.0);
        appendTone(samples, {659.0, 260}, 0.5);
    } else {
        std::fprintf(stderr, "unknown sound %s\n", kind.c_str());
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return out ? 0 : 1;
}
