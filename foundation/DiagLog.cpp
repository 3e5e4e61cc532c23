#include "foundation/DiagLog.h"

namespace quorix {

DiagLog& DiagLog::instance() {
    static DiagLog log;
    return log;
}

void DiagLog::Add(std::string_view text) {
    if (Diagnose) AddLog(text);
}

void DiagLog::AddDetail(std::string_view text) {
    if (Diagnose && Detail) AddLog(text);
}

void DiagLog::AddCRLF() {}

void DiagLog::AddLog(std::string_view text) {
    AddToMemo(text);
    AppendToLog(text);
}

void DiagLog::AddToMemo(std::string_view) {}

bool DiagLog::AppendToLog(std::string_view) { return false; }

}  // namespace quorix
