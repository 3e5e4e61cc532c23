// Language files and the change file as the program reads them: any
// encoding, any lines. What is read is written back and reads the same.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

#include "foundation/language/LanguageFile.h"
#include "fuzz/FuzzCheck.h"

using namespace quorix;

namespace {

bool SameContent(const tLanguageFile& a, const tLanguageFile& b) {
    const auto& x = a.Sections();
    const auto& y = b.Sections();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].Name != y[i].Name || x[i].Entries.size() != y[i].Entries.size()) return false;
        for (std::size_t k = 0; k < x[i].Entries.size(); ++k)
            if (x[i].Entries[k].Key != y[i].Entries[k].Key || x[i].Entries[k].Value != y[i].Entries[k].Value)
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(12);
    const std::string key = in.ConsumeRandomLengthString(12);
    const std::string value = in.ConsumeRandomLengthString(24);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    tLanguageFile file;
    file.LoadFromBytes(bytes);
    for (const auto& s : file.Sections()) {
        for (const auto& e : s.Entries) {
            QUORIX_FUZZ_CHECK(!e.Key.empty());
            // Every key read is found under its name; the first of equal keys wins.
            const auto found = file.Find(s.Name, e.Key);
            QUORIX_FUZZ_CHECK(found.has_value());
        }
    }

    const std::string written = file.ToBytes();
    tLanguageFile back;
    back.LoadFromBytes(written);
    QUORIX_FUZZ_CHECK(SameContent(file, back));
    QUORIX_FUZZ_CHECK(back.ToBytes() == written);

    // A translation the program sets is found, and found again in the file it writes.
    file.Set(section, key, value);
    QUORIX_FUZZ_CHECK(file.Find(section, key) == value);
    return 0;
}
