#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorix::lngtexts {

// One source text of the program and where it is translated.
struct SourceText {
    std::string block;   // language-file section: the form's name, "MESSAGE" or "_"
    std::string text;    // as written, with its "~"
    std::string key;     // the key the language file must hold
    std::string origin;  // file:line, for the reader
};

struct ScanResult {
    std::vector<SourceText> texts;
    // Source texts whose block is unknown, as messages for the reader.
    std::vector<std::string> problems;
};

// The folders of the program's sources below the repository root.
const std::vector<std::string>& ProgramSourceFolders();

// Every source text of the Designer forms (*.ui: the block is the form's
// object name) and of the code (*.cpp, *.h: the block is named by the last
// comment "Language block: <name>" above the text; texts below engine/ are
// the data module's, block "_", unless a comment says otherwise).
ScanResult ScanSources(const std::string& root, const std::vector<std::string>& folders);

// One file's texts, the name giving its kind and default block.
void ScanUiText(std::string_view content, const std::string& origin, ScanResult& out);
void ScanCodeText(std::string_view content, const std::string& origin, const std::string& defaultBlock,
                  ScanResult& out);

// The texts `lngFile` lacks or holds as "?"; each text once per block.
std::vector<SourceText> MissingTexts(const std::vector<SourceText>& texts, const std::string& lngFile,
                                     std::string& error);

}  // namespace quorix::lngtexts
