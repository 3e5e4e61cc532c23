#pragma once

// A file in a folder of its own for the targets whose parser takes a file
// name: each input is written there before it is read. The folder goes when
// the run ends.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"

namespace quorix::fuzz {

class FuzzFolder {
  public:
    FuzzFolder() {
        std::string pattern = "/tmp/quorix-fuzz-XXXXXX";
        QUORIX_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        path_ = pattern + "/";
    }

    ~FuzzFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    const std::string& path() const { return path_; }

    std::string Write(std::string_view name, std::string_view bytes) const {
        const std::string file = path_ + std::string(name);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        QUORIX_FUZZ_CHECK(out.good());
        return file;
    }

    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::string path_;
};

}  // namespace quorix::fuzz
