#include "tools/elvarin/ElvarinMessages.h"

#include <cstdio>

namespace quorix::elvarin {

void StderrMessages::ShowMessage(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

void StderrMessages::ShowError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

void StderrMessages::Log(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace quorix::elvarin
