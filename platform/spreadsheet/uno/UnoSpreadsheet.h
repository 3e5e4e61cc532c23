#pragma once

#include <memory>

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "platform/spreadsheet/Spreadsheet.h"

namespace quorix::uno {

// The application seen through one UNO connection to the office.
std::unique_ptr<Spreadsheet> makeSpreadsheet(
    const com::sun::star::uno::Reference<com::sun::star::uno::XComponentContext>& remote, bool hidden);

}  // namespace quorix::uno
