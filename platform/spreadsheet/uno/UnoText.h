#pragma once

// Conversions and error translation shared by the UNO backend's files. Only
// the backend includes this; the interface it implements has no UNO types.

#include <filesystem>
#include <string>
#include <string_view>

#include <com/sun/star/uno/Exception.hpp>
#include <rtl/ustring.hxx>

#include "platform/spreadsheet/SpreadsheetError.h"

namespace quorix::uno {

using rtl::OString;
using rtl::OUString;

inline OUString toOUString(std::string_view utf8) {
    return OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}

inline std::string toUtf8(const OUString& s) {
    const OString bytes = OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(bytes.getStr(), static_cast<std::size_t>(bytes.getLength()));
}

// Throws SpreadsheetError when the path cannot be a file URL.
OUString fileUrl(const std::filesystem::path& file);
// Empty for anything but a file URL.
std::filesystem::path systemPath(const OUString& url);

// Runs one backend call and turns every UNO exception (the office is gone,
// the document was closed, an index is out of range) into SpreadsheetError.
template <class F>
auto guarded(const char* what, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const com::sun::star::uno::Exception& e) {
        std::string message = toUtf8(e.Message);
        throw SpreadsheetError(
            std::string(what) + (message.empty() ? std::string(" failed") : ": " + message),
            SpreadsheetReason::CallFailed);
    }
}

}  // namespace quorix::uno
