#pragma once

// Names the cases of a parameterised test after the `name` field of its case
// table, so CTest lists "Table/ScanRuleTest.Scans/CommaDecimal" instead of a
// dump of the case's bytes (which changes from build to build). Cases
// without a name field keep their index.
//   INSTANTIATE_TEST_SUITE_P(Table, ScanRuleTest, ValuesIn(kCases), quorix::test::CaseName());

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace quorix::test {

template <typename T>
concept NamedCase = requires(const T& c) { std::string_view(c.name); };

struct CaseName {
    template <typename P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const {
        std::string text;
        if constexpr (NamedCase<P>) {
            text = std::string(std::string_view(info.param.name));
        } else {
            // A case GoogleTest can print (a number, a text, an enum with its
            // own printer) is named by that; a bare struct by its index.
            text = ::testing::PrintToString(info.param);
            if (text.find("-byte object") != std::string::npos) return std::to_string(info.index);
        }
        return identifier(text) + "_" + std::to_string(info.index);
    }

  private:
    // GoogleTest takes letters, digits and '_' only; the index keeps cases
    // whose names differ only in other characters apart.
    static std::string identifier(std::string_view text) {
        std::string out;
        bool upper = true;
        for (char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x80 && std::isalnum(c) != 0) {
                out += upper ? static_cast<char>(std::toupper(c)) : ch;
                upper = false;
            } else {
                upper = true;
            }
        }
        return out.empty() ? std::string("Case") : out;
    }
};

}  // namespace quorix::test
