#pragma once

// The book id that ties gauges to a workbook made from a template: "Quorix"
// followed by the local time in milliseconds, kept in the comment of one
// cell of the workbook's first sheet. Ids are 64-bit numbers (19 characters
// today); they are compared in whole seconds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/spreadsheet/CellValue.h"

namespace quorix {

inline constexpr std::string_view kExcelBookIdPrefix = "Quorix";
// The cell whose comment carries the id: row 1, column 256 of sheet 1.
inline constexpr CellPos kExcelBookIdCell{1, 256};
// A comment of this text counts as no id.
inline constexpr std::string_view kExcelNoBookId = "X";

// A new id from NowTicks (milliseconds since 30 December 1899).
std::string NewExcelBookId(long double nowTicks);

// The seconds an id was made at: its digits from the 7th character on
// without the last three. Nothing for a text that is not such an id (a
// comment someone else wrote), so it never compares as newer.
std::optional<std::uint64_t> ExcelBookIdSeconds(std::string_view id);

// True when `id` was made in a later second than `than`; an id `than` that
// is empty or unreadable counts as the oldest.
bool ExcelBookIdNewer(std::string_view id, std::string_view than);

// A comment text that names a book: not empty and not "X".
bool UsableExcelBookId(const std::optional<std::string>& comment);

}  // namespace quorix
