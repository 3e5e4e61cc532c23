// quorix-lngtexts: lists the program's source texts, or the ones language
// files lack as lines to fill in.
//
//   quorix-lngtexts <repository>                      block, key and origin of every text
//   quorix-lngtexts <repository> <file.LLNG>...       per file the missing texts as
//                                                     "[block]" and "key=?" lines; exit 1 when any
#include <iostream>
#include <map>

#include "tools/lngtexts/SourceTextScan.h"
#include "foundation/language/LanguageFile.h"

using namespace quorix::lngtexts;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: quorix-lngtexts <repository> [<language file>...]\n";
        return 2;
    }
    const ScanResult scan = ScanSources(argv[1], ProgramSourceFolders());
    for (const std::string& p : scan.problems) std::cerr << p << "\n";
    if (argc == 2) {
        for (const SourceText& t : scan.texts)
            std::cout << t.block << "\t" << t.key << "\t" << t.origin << "\n";
        return scan.problems.empty() ? 0 : 1;
    }
    bool anyMissing = !scan.problems.empty();
    for (int i = 2; i < argc; ++i) {
        std::string error;
        const std::vector<SourceText> missing = MissingTexts(scan.texts, argv[i], error);
        if (!error.empty()) std::cerr << argv[i] << ": " << error << "\n";
        if (missing.empty()) continue;
        anyMissing = true;
        std::map<std::string, std::vector<const SourceText*>> byBlock;
        for (const SourceText& t : missing) byBlock[t.block].push_back(&t);
        std::cout << "; " << argv[i] << "\n";
        for (const auto& [block, texts] : byBlock) {
            std::cout << "[" << block << "]\n";
            for (const SourceText* t : texts) std::cout << quorix::tLanguageFile::EscapeLineBreaks(t->key) << "=?\n";
        }
    }
    return anyMissing ? 1 : 0;
}
